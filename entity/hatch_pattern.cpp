#include "entity/hatch_pattern.hpp"

#include <cmath>

namespace mz {

namespace {

constexpr double kRadiansPerDegree = kPi / 180.0;

// A family placed in output coordinates: its lines run along `along` (a unit vector), line k at
// v = first + k step across them (step > 0), its dashes from u = origin + k shift on; `scale`
// output units to one unit of the hatch's own along the lines.
struct Placed {
  Vec2 along;
  double scale = 0.0;
  double first = 0.0, step = 0.0;
  double origin = 0.0, shift = 0.0;
  const std::vector<double>* dashes = nullptr;
};

bool Place(const PatternFamily& f, const Affine& m, Placed& out) {
  const double a = f.angle * kRadiansPerDegree;
  const Vec2 d = m.ApplyLinear({std::cos(a), std::sin(a)});
  out.scale = Length(d);
  if (!(out.scale > 0.0) || !std::isfinite(out.scale)) return false;
  out.along = d * (1.0 / out.scale);
  const Vec2 base = m.Apply(f.base);
  Vec2 offset = m.ApplyLinear(f.offset);
  double step = Cross(out.along, offset);
  if (step < 0.0) {  // the same lines, counted the other way
    step = -step;
    offset = offset * -1.0;
  }
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(base.x) || !std::isfinite(base.y)) {
    return false;
  }
  out.step = step;
  out.first = Cross(out.along, base);
  out.origin = Dot(out.along, base);
  out.shift = Dot(out.along, offset);
  out.dashes = &f.dashes;
  return true;
}

}  // namespace

PatternDrawn DrawPattern(ShapeSink& sink, std::span<const PatternFamily> families, const Affine& m,
                         std::span<const Vec2> points, std::span<const size_t> loopEnds,
                         const Pen& pen, LineScanner& scanner, std::vector<Crossing>& spans) {
  const double penWidth = sink.PenWidth();
  std::vector<Placed> placed;
  for (const PatternFamily& f : families) {
    Placed p;
    if (!Place(f, m, p)) continue;
    if (p.step < penWidth) return PatternDrawn::kTooFine;
    placed.push_back(p);
  }
  // Lines and dots drawn, and the steps taken to find them (lines across the loops, periods of
  // the dash items), each bounded.
  int64_t pieces = 0, steps = 0;
  const auto spend = [&] { return ++pieces > kMaxPatternPieces; };
  const auto step = [&] { return ++steps > 4 * kMaxPatternPieces; };
  for (const Placed& f : placed) {
    scanner.Start(points, loopEnds, f.along);
    if (!(scanner.Low() <= scanner.High())) continue;
    const double kFirst = std::ceil((scanner.Low() - f.first) / f.step);
    const double kLast = std::floor((scanner.High() - f.first) / f.step);
    if (!(kFirst <= kLast)) continue;
    // The dash items in output units along the line, and their period. Dashes closer than the
    // pen run into one line.
    double period = 0.0;
    for (double item : *f.dashes) period += std::fabs(item) * f.scale;
    const bool solid = f.dashes->empty() || !(period > penWidth) || !std::isfinite(period);
    const double rows = std::min(kLast - kFirst + 1.0, 4.0 * kMaxPatternPieces + 1);
    for (int64_t i = 0; i < static_cast<int64_t>(rows); ++i) {
      if (step()) return PatternDrawn::kCut;
      const double k = kFirst + static_cast<double>(i);
      const double v = f.first + k * f.step;
      const double origin = f.origin + k * f.shift;
      scanner.Spans(v, spans);
      for (size_t s = 0; s + 1 < spans.size(); s += 2) {
        const double a = spans[s].u, b = spans[s + 1].u;
        if (solid) {
          if (spend()) return PatternDrawn::kCut;
          sink.Line(scanner.PointAt(a, v), scanner.PointAt(b, v), pen);
          continue;
        }
        // From the start of the period at or before a, item after item up to b.
        double x = origin + std::floor((a - origin) / period) * period;
        while (x <= b) {
          if (step()) return PatternDrawn::kCut;
          for (double item : *f.dashes) {
            const double length = std::fabs(item) * f.scale;
            if (item > 0.0) {
              const double from = std::max(x, a), to = std::min(x + length, b);
              if (from < to) {
                if (spend()) return PatternDrawn::kCut;
                sink.Line(scanner.PointAt(from, v), scanner.PointAt(to, v), pen);
              }
            } else if (item == 0.0 && x >= a && x <= b) {
              if (spend()) return PatternDrawn::kCut;
              sink.Dot(scanner.PointAt(x, v), pen);
            }
            x += length;
            if (x > b) break;
          }
        }
      }
    }
  }
  return PatternDrawn::kLines;
}

}  // namespace mz
