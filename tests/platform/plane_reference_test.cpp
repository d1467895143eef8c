// The plane's fill and arcs against the rasterisers they replaced, kept here as references: the
// span fill with a visited map of the whole plane, and the arc that measures every pixel's angle
// with atan2. Same pixels on a table of fill shapes and on many seeded random arcs and circles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.hpp"
#include "platform/screen_raster.hpp"

namespace mz {
namespace {

constexpr int kW = GraphicsPlane::kWidth;
constexpr int kH = GraphicsPlane::kHeight;
constexpr double kTwoPi = 2 * std::numbers::pi;

using Pixels = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// The references

// The span fill as it was: a visited map of the whole plane, a pixel at a time.
void ReferenceFill(Pixels& pixels, int seedX, int seedY, uint8_t ink, uint8_t edge) {
  if (pixels[seedY * kW + seedX] == edge) return;
  std::vector<uint8_t> seen(pixels.size(), 0);
  auto open = [&](int px, int py) {
    const int i = py * kW + px;
    return !seen[i] && pixels[i] != edge;
  };
  struct Seed {
    int x = 0, y = 0;
  };
  std::vector<Seed> stack{{seedX, seedY}};
  while (!stack.empty()) {
    const Seed s = stack.back();
    stack.pop_back();
    if (!open(s.x, s.y)) continue;
    int left = s.x, right = s.x;
    while (left > 0 && open(left - 1, s.y)) --left;
    while (right < kW - 1 && open(right + 1, s.y)) ++right;
    for (int i = left; i <= right; ++i) {
      seen[s.y * kW + i] = 1;
      pixels[s.y * kW + i] = ink;
    }
    for (const int row : {s.y - 1, s.y + 1}) {
      if (row < 0 || row >= kH) continue;
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool o = open(i, row);
        if (o && !inRun) stack.push_back({i, row});
        inRun = o;
      }
    }
  }
}

// The midpoint circle as it was: every height by its square root, every pixel of an arc
// measured by its angle.
void ReferenceCircle(Pixels& pixels, raster::PixelPoint centre, double radiusPx, uint8_t colour,
                     const raster::ArcSpan& arc, raster::Orientation axes) {
  using raster::RoundPx;
  const double cx = RoundPx(centre.x), cy = RoundPx(centre.y), r = RoundPx(radiusPx);
  if (cx + r < 0 || cx - r > kW - 1 || cy + r < 0 || cy - r > kH - 1) return;
  const bool exact = r <= 67108864.0;
  auto height = [&](double t) {
    const double n = (r - t) * (r + t);
    if (!exact) return RoundPx(std::sqrt(n));
    double s = std::floor(std::sqrt(n));
    while (s > 0 && s * s > n) s -= 1;
    while ((s + 1) * (s + 1) <= n) s += 1;
    return s * (s + 1) < n ? s + 1 : s;
  };
  double tMax = std::floor(r / std::numbers::sqrt2);
  for (int i = 0; i < 64 && height(tMax + 1) >= tMax + 1; ++i) tMax += 1;
  for (int i = 0; i < 64 && tMax > 0 && height(tMax) < tMax; ++i) tMax -= 1;
  const double slack = r > 0 ? 0.5 / r : kTwoPi;
  auto plot = [&](double dx, double dy) {
    const double x = cx + dx, y = cy + dy;
    if (!(x >= 0 && x <= kW - 1 && y >= 0 && y <= kH - 1)) return;
    if (!arc.full) {
      double angle = std::atan2(dy * axes.signY, dx * axes.signX);
      if (angle < 0) angle += kTwoPi;
      double from = angle - arc.start;
      if (from < 0) from += kTwoPi;
      if (from > arc.span + slack && from < kTwoPi - slack) return;
    }
    pixels[static_cast<int>(y) * kW + static_cast<int>(x)] = colour;
  };
  struct Range {
    double lo = 0, hi = 0;
    bool alongX = true;
    double sign = 1;
  };
  const Range ranges[] = {
      {-cx, kW - 1 - cx, true, 1},
      {cx - (kW - 1), cx, true, -1},
      {-cy, kH - 1 - cy, false, 1},
      {cy - (kH - 1), cy, false, -1},
  };
  for (const Range& range : ranges) {
    const double lo = std::max(range.lo, 0.0), hi = std::min(range.hi, tMax);
    if (lo > hi) continue;
    const int count = static_cast<int>(std::min(hi - lo, double{kW})) + 1;
    for (int k = 0; k < count; ++k) {
      const double t = lo + k;
      const double h = height(t);
      if (range.alongX) {
        plot(range.sign * t, h);
        plot(range.sign * t, -h);
      } else {
        plot(h, range.sign * t);
        plot(-h, range.sign * t);
      }
    }
  }
}

// A window as GraphicsPlane::SetWindow takes it, and its mapping.
struct Window {
  float x1 = 0, y1 = 0, x2 = kW - 1, y2 = kH - 1;
  bool screenOrder = true;
  raster::PixelPoint Map(float x, float y) const {
    return {(x - double{x1}) * (kW - 1) / (double{x2} - x1),
            screenOrder ? (y - double{y1}) * (kH - 1) / (double{y2} - y1)
                        : (double{y2} - y) * (kH - 1) / (double{y2} - y1)};
  }
  raster::Orientation Axes() const {
    return {x2 > x1 ? 1.0 : -1.0, (y2 > y1) == screenOrder ? 1.0 : -1.0};
  }
};

// GraphicsPlane::Arc as it was (valid arguments): the arc, then the radius line of each
// negative angle.
void ReferenceArc(Pixels& pixels, const Window& w, float x, float y, float r, uint8_t ink,
                  float start, float end) {
  const raster::PixelPoint centre = w.Map(x, y);
  const double radiusPx = r * std::fabs((kW - 1) / (double{w.x2} - w.x1));
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radiusPx)) return;
  const double from = std::fabs(double{start}), to = std::fabs(double{end});
  raster::ArcSpan arc;
  arc.start = std::fmod(from, kTwoPi);
  const double stop = std::fmod(to, kTwoPi);
  arc.full = from == to || arc.start == stop;
  arc.span = stop - arc.start;
  if (arc.span < 0) arc.span += kTwoPi;
  const raster::Orientation axes = w.Axes();
  ReferenceCircle(pixels, centre, radiusPx, ink, arc, axes);
  const raster::PixelPoint c{raster::RoundPx(centre.x), raster::RoundPx(centre.y)};
  const double rr = raster::RoundPx(radiusPx);
  for (const float angle : {start, end}) {
    if (!(angle < 0)) continue;
    const double a = std::fabs(double{angle});
    const raster::PixelPoint tip{c.x + rr * std::cos(a) * axes.signX,
                                 c.y + rr * std::sin(a) * axes.signY};
    raster::Line(pixels.data(), c, tip, ink, 0xFFFF);
  }
}

// Where two planes differ: the count and the first few pixels, so a failure reads.
std::string Difference(const Pixels& got, const Pixels& want) {
  std::string out;
  int count = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    if (++count <= 5) {
      out += " (" + std::to_string(i % kW) + "," + std::to_string(i / kW) + ") " +
             std::to_string(got[i]) + " not " + std::to_string(want[i]) + ";";
    }
  }
  return std::to_string(count) + " pixels differ:" + out;
}

// ---------------------------------------------------------------------------------------------
// Fills

void Box(GraphicsPlane& p, int x0, int y0, int x1, int y1, int colour) {
  p.Line(x0, y0, x1, y0, colour, -1);
  p.Line(x1, y0, x1, y1, colour, -1);
  p.Line(x1, y1, x0, y1, colour, -1);
  p.Line(x0, y1, x0, y0, colour, -1);
}

// A square spiral wound inwards from the plane's edge, a corridor of `gap` pixels between its
// walls: a fill from its middle runs the whole corridor, turning at every corner.
void Spiral(GraphicsPlane& p, int gap, int colour) {
  int x0 = 0, y0 = 0, x1 = kW - 1, y1 = kH - 1;
  while (x1 - x0 > 2 * gap && y1 - y0 > 2 * gap) {
    p.Line(x0, y0, x1, y0, colour, -1);
    p.Line(x1, y0, x1, y1, colour, -1);
    p.Line(x1, y1, x0, y1, colour, -1);
    p.Line(x0, y1, x0, y0 + gap + 1, colour, -1);
    p.Line(x0, y0 + gap + 1, x0 + gap + 1, y0 + gap + 1, colour, -1);
    x0 += gap + 1;
    y0 += gap + 1;
    x1 -= gap + 1;
    y1 -= gap + 1;
  }
}

// A comb: teeth from the top and from the bottom in turn, so the free space snakes from left to
// right and every row holds many runs.
void Comb(GraphicsPlane& p, int pitch, int colour) {
  for (int x = pitch; x < kW; x += pitch) {
    const bool fromTop = (x / pitch) % 2 == 1;
    p.Line(x, fromTop ? 0 : 5, x, fromTop ? kH - 6 : kH - 1, colour, -1);
  }
}

// A SOLID's outline in the order of its corner groups, corners given as the format fills them:
// a bow-tie whose fill from the centroid of three corners may leak.
void BowTie(GraphicsPlane& p, float x, float y, float w, float h, int colour) {
  p.Line(x, y, x + w, y, colour, -1);
  p.Line(x + w, y, x, y + h, colour, -1);
  p.Line(x, y + h, x + w, y + h, colour, -1);
  p.Line(x + w, y + h, x, y, colour, -1);
}

TEST(PlanePaintReference, SameFillsAsTheVisitedMapFillOnATableOfShapes) {
  std::mt19937 rng(1992);
  std::uniform_real_distribution<float> px(-50, 690), py(-50, 450);
  std::uniform_int_distribution<int> colour(0, 7);
  struct Case {
    const char* name;
    void (*draw)(GraphicsPlane&, std::mt19937&);
    float x, y;
    int paint, border;
  };
  const Case kCases[] = {
      {"closed box", [](GraphicsPlane& p, std::mt19937&) { Box(p, 100, 100, 300, 250, 3); }, 200,
       180, 2, 3},
      {"closed box, paint is the border",
       [](GraphicsPlane& p, std::mt19937&) { Box(p, 100, 100, 300, 250, 3); }, 200, 180, 3, 3},
      {"leaking box",
       [](GraphicsPlane& p, std::mt19937&) {
         Box(p, 100, 100, 300, 250, 3);
         p.Line(300, 170, 300, 172, 0, -1);
       },
       200, 180, 2, 3},
      {"leaking box, paint is the border",
       [](GraphicsPlane& p, std::mt19937&) {
         Box(p, 100, 100, 300, 250, 3);
         p.Line(300, 170, 300, 172, 0, -1);
       },
       200, 180, 3, 3},
      {"seed on the border", [](GraphicsPlane& p, std::mt19937&) { Box(p, 100, 100, 300, 250, 3); },
       100, 180, 2, 3},
      {"seed in a corner of the plane", [](GraphicsPlane&, std::mt19937&) {}, 639, 399, 5, 1},
      {"empty plane, paint is the border", [](GraphicsPlane&, std::mt19937&) {}, 320, 200, 4, 4},
      {"plane already full of the paint colour",
       [](GraphicsPlane& p, std::mt19937&) { p.Paint(0, 0, 6, 0); }, 320, 200, 6, 2},
      {"full of the paint colour, walls of the border",
       [](GraphicsPlane& p, std::mt19937&) {
         p.Paint(0, 0, 6, 0);
         Box(p, 10, 10, 600, 380, 2);
       },
       320, 200, 6, 2},
      {"walls of the paint colour are crossed",
       [](GraphicsPlane& p, std::mt19937&) {
         Box(p, 0, 0, 400, 300, 7);
         for (int x = 20; x < 400; x += 20) p.Line(x, 1, x, 299, 2, -1);
       },
       10, 150, 2, 7},
      {"concave spiral", [](GraphicsPlane& p, std::mt19937&) { Spiral(p, 3, 5); }, 320, 200, 1, 5},
      {"tight spiral, paint is the border",
       [](GraphicsPlane& p, std::mt19937&) { Spiral(p, 1, 5); }, 320, 200, 5, 5},
      {"spiral, seed in its corridor", [](GraphicsPlane& p, std::mt19937&) { Spiral(p, 2, 4); }, 1,
       1, 3, 4},
      {"comb", [](GraphicsPlane& p, std::mt19937&) { Comb(p, 4, 6); }, 2, 200, 1, 6},
      {"comb, paint is the border", [](GraphicsPlane& p, std::mt19937&) { Comb(p, 2, 6); }, 1, 200,
       6, 6},
      {"checkerboard of border pixels",
       [](GraphicsPlane& p, std::mt19937&) {
         for (int y = 100; y < 140; ++y) {
           for (int x = 100 + y % 2; x < 200; x += 2) p.Line(x, y, x, y, 7, -1);
         }
       },
       150, 50, 3, 7},
      {"bow-tie, seed in a closed triangle",
       [](GraphicsPlane& p, std::mt19937&) { BowTie(p, 200, 100, 120, 90, 3); }, 260, 103, 3, 3},
      {"bow-tie, seed in an open triangle",
       [](GraphicsPlane& p, std::mt19937&) { BowTie(p, 200, 100, 120, 90, 3); }, 203, 145, 3, 3},
      {"bow-tie over another colour's flood",
       [](GraphicsPlane& p, std::mt19937&) {
         p.Paint(0, 0, 2, 2);
         BowTie(p, 200, 100, 120, 90, 5);
       },
       203, 145, 5, 5},
      {"tangle of lines and circles",
       [](GraphicsPlane& p, std::mt19937& r) {
         std::uniform_real_distribution<float> x(-50, 690), y(-50, 450);
         std::uniform_int_distribution<int> c(0, 7);
         for (int i = 0; i < 80; ++i) p.Line(x(r), y(r), x(r), y(r), c(r), -1);
         for (int i = 0; i < 12; ++i) p.Circle(x(r), y(r), 60, c(r));
       },
       320, 200, 2, 5},
      {"tangle in one colour, paint is the border",
       [](GraphicsPlane& p, std::mt19937& r) {
         std::uniform_real_distribution<float> x(-50, 690), y(-50, 450);
         for (int i = 0; i < 120; ++i) p.Line(x(r), y(r), x(r), y(r), 4, -1);
       },
       320, 200, 4, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p;
    c.draw(p, rng);
    Pixels want = p.Pixels();
    ReferenceFill(want, static_cast<int>(c.x), static_cast<int>(c.y),
                  static_cast<uint8_t>(c.paint & 7), static_cast<uint8_t>(c.border & 7));
    p.Paint(c.x, c.y, c.paint, c.border);
    EXPECT_TRUE(p.Pixels() == want) << Difference(p.Pixels(), want);
  }
}

TEST(PlanePaintReference, SameFillsOnRandomSpecklesOfBorderPixels) {
  // Speckles near the density where the open pixels stop forming one region: regions of every
  // shape, runs that reach one pixel past their neighbours in every direction.
  std::mt19937 rng(31337);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> px(0, kW - 1), py(0, kH - 1), colour(0, 7);
  for (const double density : {0.3, 0.4, 0.45, 0.5, 0.6}) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(testing::Message() << "density " << density << " round " << round);
      const auto border = static_cast<uint8_t>(colour(rng));
      const uint8_t paint = round % 2 ? border : static_cast<uint8_t>((border + 1 + round) & 7);
      GraphicsPlane p;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const int c = unit(rng) < density ? border : colour(rng) == border ? paint : colour(rng);
          if (c != 0) p.Line(x, y, x, y, c, -1);
        }
      }
      Pixels want = p.Pixels();
      const int sx = px(rng), sy = py(rng);
      ReferenceFill(want, sx, sy, paint, border);
      p.Paint(sx, sy, paint, border);
      ASSERT_TRUE(p.Pixels() == want) << Difference(p.Pixels(), want);
    }
  }
}

TEST(PlanePaintReference, SameFillsOneAfterAnotherOnOnePlane) {
  // Solid outlines and fills in turn on one plane, as a drawing's walk makes them: the fill's
  // kept stacks must carry nothing from one fill into the next.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0, 639), y(0, 399), size(1, 80);
  std::uniform_int_distribution<int> colour(0, 7);
  GraphicsPlane p;
  Pixels want = p.Pixels();
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const float x0 = x(rng), y0 = y(rng), w = size(rng), h = size(rng);
    const int c = colour(rng), paint = i % 3 == 0 ? colour(rng) : c;
    BowTie(p, x0, y0, w, h, c);
    want = p.Pixels();
    const float sx = x0 + w / 3 + 1, sy = y0 + h / 3;
    const auto px = static_cast<int>(raster::RoundPx(sx)),
               py = static_cast<int>(raster::RoundPx(sy));
    if (px < kW && py < kH) {
      ReferenceFill(want, px, py, static_cast<uint8_t>(paint), static_cast<uint8_t>(c));
    }
    p.Paint(sx, sy, paint, c);
    ASSERT_TRUE(p.Pixels() == want) << Difference(p.Pixels(), want);
  }
}

// ---------------------------------------------------------------------------------------------
// Arcs and circles

// A float angle in [-2 pi, 2 pi] of one of several kinds: anywhere, near 0 or 2 pi, on an axis,
// on a pixel diagonal (the angle of small whole offsets, so that pixels lie on the end ray).
float RandomAngle(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> kind(0, 5), small(-12, 12);
  const double sign = unit(rng) < 0.3 ? -1 : 1;
  double a = 0;
  switch (kind(rng)) {
    case 0:
    case 1:
      a = unit(rng) * kTwoPi;
      break;
    case 2:
      a = unit(rng) < 0.5 ? unit(rng) * 1e-3 : kTwoPi - unit(rng) * 1e-3;
      break;
    case 3:
      a = std::numbers::pi / 2 * std::uniform_int_distribution<int>(0, 4)(rng);
      break;
    default: {
      a = std::atan2(small(rng), small(rng));
      if (a < 0) a += kTwoPi;
      break;
    }
  }
  const float f = static_cast<float>(a * sign);
  return std::fabs(double{f}) > kTwoPi ? static_cast<float>(sign * 6.2831850f) : f;
}

// Radii from 0 to 10^6 pixels, every scale about as often.
float RandomRadius(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  if (unit(rng) < 0.1) return static_cast<float>(std::uniform_int_distribution<int>(0, 3)(rng));
  return static_cast<float>(std::pow(10.0, unit(rng) * 6));
}

TEST(PlaneArcReference, SamePixelsAsTheAngleOfEveryPixelOnRandomArcs) {
  std::mt19937 rng(20260611);
  std::uniform_real_distribution<float> unit(0, 1);
  const Window kWindows[] = {
      {},
      {0, 0, kW - 1, kH - 1, false},
      {kW - 1, 0, 0, kH - 1, true},
      {0, 0, 35000, 27500, false},
  };
  GraphicsPlane p;
  Pixels want(kW * kH);
  for (int i = 0; i < 4000; ++i) {
    const Window& w = kWindows[i % std::size(kWindows)];
    const float sx = w.x2 - w.x1, sy = w.y2 - w.y1;
    float r = RandomRadius(rng) * std::fabs(sx) / (kW - 1);
    // Centres on the plane, near it, and at about the radius off it, so long arcs cross it.
    float x = w.x1 + sx * (unit(rng) * 1.4f - 0.2f), y = w.y1 + sy * (unit(rng) * 1.4f - 0.2f);
    if (i % 5 == 0)
      x = w.x1 + sx * 0.5f - r * (unit(rng) < 0.5 ? 1 : -1) * (0.9f + 0.2f * unit(rng));
    float start = RandomAngle(rng), end = i % 17 == 0 ? start : RandomAngle(rng);
    if (i % 23 == 0) end = -start;
    SCOPED_TRACE(testing::Message()
                 << "arc " << i << ": window " << w.x2 << "," << w.y2 << " " << w.screenOrder
                 << ", centre " << x << "," << y << " r " << r << ", " << start << " to " << end);
    p.Clear();
    p.SetWindow(w.x1, w.y1, w.x2, w.y2, w.screenOrder);
    p.Arc(x, y, r, 3, start, end);
    std::fill(want.begin(), want.end(), 0);
    ReferenceArc(want, w, x, y, r, 3, start, end);
    ASSERT_TRUE(p.Pixels() == want) << Difference(p.Pixels(), want);
  }
}

TEST(PlaneArcReference, SamePixelsOnArcsWhoseEndsPassThroughPixels) {
  // Ends on the rays through whole pixel offsets, in both orientations, each end with and
  // without a radius line: the pixels on the end rays are decided as the angle decides them.
  GraphicsPlane p;
  Pixels want(kW * kH);
  for (const bool screenOrder : {true, false}) {
    const Window w{0, 0, kW - 1, kH - 1, screenOrder};
    for (const float r : {1.0f, 2.0f, 5.0f, 17.0f, 60.0f, 199.0f, 1000.0f}) {
      for (int k = 1; k <= 7; ++k) {
        for (int m = -7; m <= 7; ++m) {
          const double a = std::atan2(k, m);
          const float from = static_cast<float>(a), to = static_cast<float>(a + std::numbers::pi);
          for (const auto& ends : {std::pair{from, to}, std::pair{to, from}, std::pair{-from, to},
                                   std::pair{from, -to}}) {
            SCOPED_TRACE(testing::Message() << screenOrder << " r " << r << " " << ends.first
                                            << " to " << ends.second);
            p.Clear();
            p.SetWindow(w.x1, w.y1, w.x2, w.y2, w.screenOrder);
            p.Arc(320, 200, r, 6, ends.first, ends.second);
            std::fill(want.begin(), want.end(), 0);
            ReferenceArc(want, w, 320, 200, r, 6, ends.first, ends.second);
            ASSERT_TRUE(p.Pixels() == want) << Difference(p.Pixels(), want);
          }
        }
      }
    }
  }
}

TEST(PlaneArcReference, SamePixelsAsTheSquareRootOfEveryHeightOnCircles) {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> unit(0, 1);
  Pixels got(kW * kH), want(kW * kH);
  const raster::ArcSpan full;
  for (int i = 0; i < 600; ++i) {
    // Radii to 10^9, past the point (2^26) where the heights are no longer exact integers.
    const double r = i < 40 ? i : std::pow(10.0, unit(rng) * 9);
    const raster::PixelPoint centre{unit(rng) * 1000 - 180, unit(rng) * 800 - 200};
    const raster::PixelPoint far{320 + (unit(rng) < 0.5 ? -r : r) * (0.95 + 0.1 * unit(rng)),
                                 unit(rng) * 400};
    const raster::PixelPoint c = i % 3 == 0 ? far : centre;
    SCOPED_TRACE(testing::Message() << "circle " << i << ": " << c.x << "," << c.y << " r " << r);
    std::fill(got.begin(), got.end(), 0);
    raster::Circle(got.data(), c, r, 5, full, {});
    std::fill(want.begin(), want.end(), 0);
    ReferenceCircle(want, c, r, 5, full, {});
    ASSERT_TRUE(got == want) << Difference(got, want);
  }
}

}  // namespace
}  // namespace mz
