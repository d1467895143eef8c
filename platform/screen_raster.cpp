// The plane's rasterisers: Cohen-Sutherland clipping and Bresenham steps for lines, the
// midpoint circle by octants with the arc's ends judged by cross products, and the span fill.
#include "platform/screen_raster.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace mz::raster {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Lines are clipped to the plane and a margin of one pixel, in unrounded pixel coordinates.
// Whole-pixel boundaries keep the cut ends away from rounding ties, so a clipped line rounds to
// the same pixels as its unclipped self would.
constexpr double kMinX = -1;
constexpr double kMaxX = kWidth;
constexpr double kMinY = -1;
constexpr double kMaxY = kHeight;

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

int Outcode(double x, double y) {
  int code = 0;
  if (x < kMinX) code |= 1;
  if (x > kMaxX) code |= 2;
  if (y < kMinY) code |= 4;
  if (y > kMaxY) code |= 8;
  return code;
}

// Cohen-Sutherland on doubles: the ends (x0, y0) and (x1, y1) moved onto the plane and its
// margin. Each cut interpolates from the other end, which keeps the cut point accurate when the
// moved end lies very far out. False: nothing of the line is on the plane. Out of line: most
// lines need no cut.
[[gnu::noinline]] bool ClipToPlane(double& x0, double& y0, double& x1, double& y1) {
  for (int round = 0; round < 8; ++round) {
    const int c0 = Outcode(x0, y0), c1 = Outcode(x1, y1);
    if ((c0 | c1) == 0) return true;
    if (c0 & c1) return false;
    const bool moveFirst = c0 != 0;
    double& mx = moveFirst ? x0 : x1;
    double& my = moveFirst ? y0 : y1;
    const double ox = moveFirst ? x1 : x0;
    const double oy = moveFirst ? y1 : y0;
    const int code = moveFirst ? c0 : c1;
    if (code & 3) {
      const double bx = (code & 1) ? kMinX : kMaxX;
      my = oy + (my - oy) * ((bx - ox) / (mx - ox));
      mx = bx;
    } else {
      const double by = (code & 4) ? kMinY : kMaxY;
      mx = ox + (mx - ox) * ((by - oy) / (my - oy));
      my = by;
    }
  }
  return false;  // rounding kept an end outside: treat the line as missing the plane
}

// A rounded pixel coordinate of a clipped end (within a pixel of the plane) as an int.
int ClippedToInt(double v, int limit) {
  return static_cast<int>(std::clamp(RoundPx(v), -2.0, static_cast<double>(limit + 1)));
}

}  // namespace

void Line(uint8_t* pixels, PixelPoint a, PixelPoint b, uint8_t colour, uint16_t pattern) {
  if (pattern == 0 || !Finite(a.x, a.y) || !Finite(b.x, b.y)) return;
  double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  if ((Outcode(x0, y0) | Outcode(x1, y1)) != 0 && !ClipToPlane(x0, y0, x1, y1)) return;
  int x = ClippedToInt(x0, kWidth), y = ClippedToInt(y0, kHeight);
  const int xEnd = ClippedToInt(x1, kWidth), yEnd = ClippedToInt(y1, kHeight);
  const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
  const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
  // The pattern keeps the phase it would have had from the unclipped start: one step per pixel
  // along the major axis.
  int step = 0;
  if (x0 != a.x || y0 != a.y) {
    const bool majorX = dx >= -dy;
    const double skipped =
        majorX ? std::fabs(RoundPx(a.x) - RoundPx(x0)) : std::fabs(RoundPx(a.y) - RoundPx(y0));
    step = static_cast<int>(skipped < 16 ? skipped : std::fmod(skipped, 16.0));
  }
  const auto onPlane = [](int px, int py) {
    return static_cast<unsigned>(px) < unsigned{kWidth} &&
           static_cast<unsigned>(py) < unsigned{kHeight};
  };
  if (pattern == 0xFFFF && onPlane(x, y) && onPlane(xEnd, yEnd)) {
    // Solid and wholly on the plane: the steps stay within the ends' rectangle.
    if (dy == 0) {
      std::memset(pixels + y * kWidth + std::min(x, xEnd), colour, static_cast<size_t>(dx) + 1);
      return;
    }
    // The steps by masks rather than branches: on short lines of every slope the branches
    // would be taken at random.
    int at = y * kWidth + x;
    const int last = yEnd * kWidth + xEnd;
    const int stepX = sx, stepY = sy * kWidth;
    int error = dx + dy;
    for (;;) {
      pixels[at] = colour;
      if (at == last) return;
      const int e2 = 2 * error;
      const int alongX = -static_cast<int>(e2 >= dy);  // all ones when the step moves in x
      const int alongY = -static_cast<int>(e2 <= dx);
      error += (dy & alongX) + (dx & alongY);
      at += (stepX & alongX) + (stepY & alongY);
    }
  }
  int error = dx + dy;
  for (;; ++step) {
    if ((pattern & (0x8000u >> (step & 15))) && onPlane(x, y)) pixels[y * kWidth + x] = colour;
    if (x == xEnd && y == yEnd) break;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Circles and arcs

namespace {

// Which pixel offsets from the centre belong to an arc. A pixel belongs when its angle, taken
// from the start counter-clockwise, is at most span + slack or at least 2 pi - slack (slack:
// half a pixel at the radius, for the ends arrive in single precision). The plain way measures
// that angle with atan2 for every pixel; here the two end rays are turned into unit vectors
// once, and a pixel is placed against them by the signs of two cross products. Only a pixel
// that lies almost on an end ray (or on its opposite), where the rounding of either way could
// decide, is measured by its angle the plain way, so the pixels are exactly the plain way's.
class ArcTest {
 public:
  ArcTest(const ArcSpan& arc, double r, Orientation o) : arc_(arc), o_(o) {
    slack_ = r > 0 ? 0.5 / r : kTwoPi;
    // A pixel is left out when its angle from the start is above span + slack and below
    // 2 pi - slack; when no angle can be both, every pixel is in.
    all_ = arc.full || !(arc.span + slack_ < kTwoPi - slack_);
    if (all_) return;
    const double from = arc.start - slack_, to = arc.start + arc.span + slack_;
    ax_ = std::cos(from);
    ay_ = std::sin(from);
    bx_ = std::cos(to);
    by_ = std::sin(to);
    wide_ = arc.span + 2 * slack_ > std::numbers::pi;
  }

  bool All() const { return all_; }

  bool Contains(double dx, double dy) const {
    const double u = dx * o_.signX, v = dy * o_.signY;
    const double a = ax_ * v - ay_ * u;  // > 0: the pixel lies counter-clockwise of the first end
    const double b = bx_ * v - by_ * u;  // < 0: clockwise of the last end
    const double band = kBand * kBand * (u * u + v * v);
    if (a * a <= band || b * b <= band) return ByAngle(u, v);
    // Within the arc: counter-clockwise of its first end and clockwise of its last; for an arc
    // wider than half a turn, not within the gap between them.
    return wide_ ? !(b > 0 && a < 0) : (a > 0 && b < 0);
  }

 private:
  // Sine of the angle about an end ray within which a pixel is measured by its angle: far above
  // the rounding of both ways (about 1e-15 radians), and so small that hardly a pixel of any
  // arc falls within it.
  static constexpr double kBand = 1e-9;

  bool ByAngle(double u, double v) const {
    double angle = std::atan2(v, u);
    if (angle < 0) angle += kTwoPi;
    double from = angle - arc_.start;
    if (from < 0) from += kTwoPi;
    return !(from > arc_.span + slack_ && from < kTwoPi - slack_);
  }

  ArcSpan arc_;
  Orientation o_;
  double slack_ = 0;
  bool all_ = true;
  bool wide_ = false;
  double ax_ = 1, ay_ = 0, bx_ = 1, by_ = 0;
};

// The midpoint circle's height h = round(sqrt(r² - t²)) at t, settled in integers: the h with
// h(h - 1) < n <= h(h + 1) for n = r² - t² > 0, and 0 for n = 0. Exact for r <= 2^26.
int64_t ExactHeight(int64_t r, int64_t t) {
  const int64_t n = (r - t) * (r + t);
  auto s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (s > 0 && s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s * (s + 1) < n ? s + 1 : s;
}

// Radii (whole numbers) up to 2^26 have exact heights.
bool HeightsExact(double r) { return r <= 67108864.0; }

// The height at t of the circle of radius r: exact where it can be; beyond the radius, where
// (r - t) * (r + t) < 0, there is none: NaN, which every test fails.
double Height(double r, double t) {
  if (HeightsExact(r)) {
    if (t > r) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(ExactHeight(static_cast<int64_t>(r), static_cast<int64_t>(t)));
  }
  return RoundPx(std::sqrt((r - t) * (r + t)));
}

// Where the octant 0 <= t <= h ends: the last t whose height is at least t.
double OctantEnd(double r) {
  double tMax = std::floor(r / std::numbers::sqrt2);
  for (int i = 0; i < 64 && Height(r, tMax + 1) >= tMax + 1; ++i) tMax += 1;
  for (int i = 0; i < 64 && tMax > 0 && Height(r, tMax) < tMax; ++i) tMax -= 1;
  return tMax;
}

// The octants of the small radii, most circles of a drawing, worked out once: the end and the
// heights from t = 0 to it.
struct SmallOctants {
  static constexpr int kRadii = 64;
  uint8_t end[kRadii] = {};
  uint8_t height[kRadii][kRadii] = {};
  SmallOctants() {
    for (int r = 0; r < kRadii; ++r) {
      end[r] = static_cast<uint8_t>(OctantEnd(r));
      for (int t = 0; t <= end[r]; ++t) height[r][t] = static_cast<uint8_t>(ExactHeight(r, t));
    }
  }
};

const SmallOctants& Small() {
  static const SmallOctants octants;
  return octants;
}

}  // namespace

void Circle(uint8_t* pixels, PixelPoint centre, double radiusPx, uint8_t colour, const ArcSpan& arc,
            Orientation orientation) {
  const double cx = RoundPx(centre.x), cy = RoundPx(centre.y), r = RoundPx(radiusPx);
  if (cx + r < 0 || cx - r > kWidth - 1 || cy + r < 0 || cy - r > kHeight - 1) return;

  const ArcTest test(arc, r, orientation);
  const bool all = test.All();

  // A small circle wholly on the plane: its eight octants from the table, without tests of the
  // plane's edges.
  if (r < SmallOctants::kRadii && cx - r >= 0 && cx + r <= kWidth - 1 && cy - r >= 0 &&
      cy + r <= kHeight - 1) {
    const SmallOctants& small = Small();
    const auto ri = static_cast<int>(r);
    uint8_t* const c = pixels + static_cast<int>(cy) * kWidth + static_cast<int>(cx);
    auto put = [&](int dx, int dy) {
      if (all || test.Contains(dx, dy)) c[dy * kWidth + dx] = colour;
    };
    for (int t = 0; t <= small.end[ri]; ++t) {
      const int h = small.height[ri][t];
      put(t, h);
      put(t, -h);
      put(-t, h);
      put(-t, -h);
      put(h, t);
      put(-h, t);
      put(h, -t);
      put(-h, -t);
    }
    return;
  }

  // Below 2^26 the heights are settled in integers, stepping from one t to the next; above,
  // each is the rounded square root.
  const bool exact = HeightsExact(r);
  const double tMax = OctantEnd(r);
  auto plot = [&](double dx, double dy) {
    const double x = cx + dx, y = cy + dy;
    if (!(x >= 0 && x <= kWidth - 1 && y >= 0 && y <= kHeight - 1)) return;
    if (!all && !test.Contains(dx, dy)) return;
    pixels[static_cast<int>(y) * kWidth + static_cast<int>(x)] = colour;
  };

  // Only octant steps that can land on the plane are visited: for each of the four directions
  // the step runs along, the interval of t that keeps that coordinate on the plane.
  struct Range {
    double lo = 0, hi = 0;
    bool alongX = true;
    double sign = 1;
  };
  const Range ranges[] = {
      {-cx, kWidth - 1 - cx, true, 1},
      {cx - (kWidth - 1), cx, true, -1},
      {-cy, kHeight - 1 - cy, false, 1},
      {cy - (kHeight - 1), cy, false, -1},
  };
  for (const Range& range : ranges) {
    const double lo = std::max(range.lo, 0.0), hi = std::min(range.hi, tMax);
    if (lo > hi) continue;
    // Counted in integers: at huge t, t + 1 may equal t.
    const int count = static_cast<int>(std::min(hi - lo, double{kWidth})) + 1;
    const auto ri = static_cast<int64_t>(exact ? r : 0);
    int64_t hi64 = exact ? ExactHeight(ri, static_cast<int64_t>(lo)) : 0;
    for (int k = 0; k < count; ++k) {
      const double t = lo + k;
      double h;
      if (exact) {
        // From t - 1 to t the height drops by at most one (t <= h within the octant).
        if (k > 0) {
          const auto ti = static_cast<int64_t>(t);
          const int64_t n = (ri - ti) * (ri + ti);
          while (hi64 > 0 && hi64 * (hi64 - 1) >= n) --hi64;
        }
        h = static_cast<double>(hi64);
      } else {
        h = Height(r, t);
      }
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

// ---------------------------------------------------------------------------------------------
// Flood fill

namespace {

// The first x in [x, end) whose pixel is `value`, else end.
int FindEqual(const uint8_t* row, int x, int end, uint8_t value) {
  if (x >= end) return end;
  const void* hit = std::memchr(row + x, value, static_cast<size_t>(end - x));
  return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - row) : end;
}

// The last x in [begin, x] whose pixel is `value`, else begin - 1.
int FindEqualBefore(const uint8_t* row, int begin, int x, uint8_t value) {
  if (x < begin) return begin - 1;
  const void* hit = memrchr(row + begin, value, static_cast<size_t>(x + 1 - begin));
  return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - row) : begin - 1;
}

// The first x in [x, end) whose pixel is not `value`, else end: eight pixels at a time.
int FindOther(const uint8_t* row, int x, int end, uint8_t value) {
  const uint64_t pattern = 0x0101010101010101ull * value;
  for (; x + 8 <= end; x += 8) {
    uint64_t word;
    std::memcpy(&word, row + x, sizeof word);
    if (const uint64_t diff = word ^ pattern) {
      if constexpr (std::endian::native == std::endian::little) {
        return x + std::countr_zero(diff) / 8;
      } else {
        return x + std::countl_zero(diff) / 8;
      }
    }
  }
  for (; x < end; ++x) {
    if (row[x] != value) return x;
  }
  return end;
}

}  // namespace

bool FloodFill::Run(uint8_t* pixels, int seedX, int seedY, uint8_t paint, uint8_t border) {
  if (pixels[seedY * kWidth + seedX] == border) return false;
  // A pixel reached gets the border colour at once, which closes it as a visited map would
  // (pixels that already have the paint colour are crossed, not stopped at). Where the paint
  // colour is another one, the runs are repainted when the fill is done.
  const bool repaint = paint != border;
  segments_.clear();
  spans_.clear();
  auto push = [&](int row, int left, int right, int dir) {
    if (row >= 0 && row < kHeight) {
      segments_.push_back({static_cast<int16_t>(row), static_cast<int16_t>(left),
                           static_cast<int16_t>(right), static_cast<int16_t>(dir)});
    }
  };
  // A run [left, end) of `row` found from a segment over [segLeft, segRight] going `dir`.
  auto run = [&](int row, int left, int end, int segLeft, int segRight, int dir) {
    std::memset(pixels + row * kWidth + left, border, static_cast<size_t>(end - left));
    if (repaint) {
      spans_.push_back(
          {static_cast<int16_t>(row), static_cast<int16_t>(left), static_cast<int16_t>(end)});
    }
    push(row + dir, left, end - 1, dir);
    if (left < segLeft) push(row - dir, left, segLeft - 1, -dir);
    if (end > segRight + 1) push(row - dir, segRight + 1, end - 1, -dir);
  };

  push(seedY - 1, seedX, seedX, -1);
  push(seedY, seedX, seedX, 1);
  while (!segments_.empty()) {
    const Segment s = segments_.back();
    segments_.pop_back();
    const uint8_t* row = pixels + s.row * kWidth;
    int x = s.left;
    if (row[x] != border) {
      const int left = FindEqualBefore(row, 0, x - 1, border) + 1;
      const int end = FindEqual(row, x + 1, kWidth, border);
      run(s.row, left, end, s.left, s.right, s.dir);
      x = end;
    }
    // x: a closed pixel (or the row's end); the runs that begin further within the segment.
    for (;;) {
      x = FindOther(row, x + 1, s.right + 1, border);
      if (x > s.right) break;
      const int end = FindEqual(row, x + 1, kWidth, border);
      run(s.row, x, end, s.left, s.right, s.dir);
      x = end;
    }
  }
  if (repaint) {
    for (const Span& span : spans_) {
      std::memset(pixels + span.row * kWidth + span.left, paint,
                  static_cast<size_t>(span.end - span.left));
    }
  }
  return true;
}

}  // namespace mz::raster
