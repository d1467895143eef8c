// Checks of the pen strokes that fill an area on paper: the area as loops of points (even-odd),
// the strokes as the plotter's segments; how far their ink reaches beyond the area, and how far
// a point of the area lies from the nearest ink.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "entity/geometry.hpp"
#include "plotter/plot_stream.hpp"

namespace mz::test {

inline double ToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const double length2 = Dot(d, d);
  const double t = length2 > 0 ? std::clamp(Dot(p - a, d) / length2, 0.0, 1.0) : 0.0;
  return Length(p - (a + d * t));
}

struct Region {
  std::vector<std::vector<Vec2>> loops;

  bool Inside(Vec2 p) const {
    bool inside = false;
    for (const std::vector<Vec2>& loop : loops) {
      for (size_t i = 0; i < loop.size(); ++i) {
        const Vec2 a = loop[i], b = loop[(i + 1) % loop.size()];
        if ((a.y <= p.y) != (b.y <= p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
          inside = !inside;
        }
      }
    }
    return inside;
  }
  double ToEdge(Vec2 p) const {
    double d = 1e300;
    for (const std::vector<Vec2>& loop : loops) {
      for (size_t i = 0; i < loop.size(); ++i) {
        d = std::min(d, ToSegment(p, loop[i], loop[(i + 1) % loop.size()]));
      }
    }
    return d;
  }
  double ToCorner(Vec2 p) const {
    double d = 1e300;
    for (const std::vector<Vec2>& loop : loops) {
      for (Vec2 c : loop) d = std::min(d, Length(p - c));
    }
    return d;
  }
};

// A circle as a loop of n points.
inline std::vector<Vec2> CircleLoop(Vec2 c, double r, int n = 720) {
  std::vector<Vec2> loop;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * i / n;
    loop.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  return loop;
}

struct FillInk {
  size_t strokes = 0;
  double beyond = -1e300;  // the farthest the ink reaches beyond the area (negative: inside)
  double gap = -1e300;     // the farthest a point of the area lies from the ink (0: covered)
};

// The segments' ink with a pen of half width `halfPen`: sampled along each segment; and the
// area's points on a grid of `grid`, those within `cornerClear` of a corner of its loops left out
// (a round pen does not reach into a sharp corner).
inline FillInk CheckFill(const Region& region, const std::vector<PlotPrimitive>& primitives,
                         double halfPen, double grid, double cornerClear) {
  FillInk ink;
  std::vector<std::pair<Vec2, Vec2>> segments;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const PlotPrimitive& p : primitives) {
    if (p.kind != PlotPrimitive::Kind::kSegment) continue;
    const Vec2 a{p.x1, p.y1}, b{p.x2, p.y2};
    segments.emplace_back(a, b);
    ++ink.strokes;
    const int samples = std::max(1, static_cast<int>(Length(b - a) / 2));
    for (int i = 0; i <= samples; ++i) {
      const Vec2 q = a + (b - a) * (static_cast<double>(i) / samples);
      const double edge = region.ToEdge(q);
      ink.beyond = std::max(ink.beyond, region.Inside(q) ? halfPen - edge : halfPen + edge);
    }
  }
  for (const std::vector<Vec2>& loop : region.loops) {
    for (Vec2 c : loop) {
      minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
      minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
  }
  for (double y = minY + grid / 2; y < maxY; y += grid) {
    for (double x = minX + grid / 2; x < maxX; x += grid) {
      const Vec2 p{x, y};
      if (!region.Inside(p) || region.ToCorner(p) < cornerClear) continue;
      double d = 1e300;
      for (const auto& [a, b] : segments) d = std::min(d, ToSegment(p, a, b));
      ink.gap = std::max(ink.gap, d - halfPen);
    }
  }
  return ink;
}

}  // namespace mz::test
