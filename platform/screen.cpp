// The text layer and the graphics plane: cell writing with deferred wrap and window scrolling,
// and the rasteriser (clipped patterned lines, midpoint circles and arcs, span flood fill).
#include "platform/screen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz {

namespace {

[[noreturn]] void InvalidArgument() { throw ProgramError{err::kInvalidArgument}; }

constexpr TextCell kBlankCell{};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text layer

TextScreen::TextScreen() : cells_(kColumns * kRows) {}

TextCell& TextScreen::CellAt(int row, int column) {
  return cells_[(row - 1) * kColumns + (column - 1)];
}

const TextCell& TextScreen::At(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) InvalidArgument();
  return cells_[(row - 1) * kColumns + (column - 1)];
}

std::string TextScreen::RowBytes(int row) const {
  if (row < 1 || row > kRows) InvalidArgument();
  std::string bytes(kColumns, ' ');
  const TextCell* cell = &cells_[(row - 1) * kColumns];
  for (int i = 0; i < kColumns; ++i) bytes[i] = static_cast<char>(cell[i].byte);
  return bytes;
}

void TextScreen::SetColour(int colour) {
  if (colour < 0 || colour > 31) InvalidArgument();
  colour_ = colour;
  ++generation_;
}

void TextScreen::SetWindow(int top, int bottom) {
  if (top < 1 || bottom > kRows || top > bottom) InvalidArgument();
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
  ++generation_;
}

void TextScreen::ResetWindow() { SetWindow(1, kRows); }

void TextScreen::MoveCursor(int row, int column) {
  if (row < top_ || row > bottom_ || column < 1 || column > kColumns) InvalidArgument();
  row_ = row;
  column_ = column;
  ++generation_;
}

void TextScreen::Blank(int row, int column) { CellAt(row, column) = kBlankCell; }

void TextScreen::ScrollUp() {
  auto first = cells_.begin() + (top_ - 1) * kColumns;
  auto last = cells_.begin() + bottom_ * kColumns;
  std::move(first + kColumns, last, first);
  std::fill(last - kColumns, last, kBlankCell);
}

void TextScreen::Wrap() {
  column_ = 1;
  if (row_ >= bottom_) {
    row_ = bottom_;
    ScrollUp();
  } else {
    ++row_;
  }
}

// A single cell at the cursor; the other half of a double-byte character it hits is blanked.
void TextScreen::PutByte(uint8_t b, CellPart part) {
  if (column_ > kColumns) Wrap();
  TextCell& cell = CellAt(row_, column_);
  if (cell.part == CellPart::kLead) Blank(row_, column_ + 1);
  if (cell.part == CellPart::kTrail) Blank(row_, column_ - 1);
  cell = TextCell{b, static_cast<uint8_t>(colour_), part};
  ++column_;
}

void TextScreen::PutDouble(uint8_t lead, uint8_t trail) {
  // Column 80 cannot hold a lead byte: wrap first and leave it as it is.
  if (column_ >= kColumns) Wrap();
  TextCell* cell = &CellAt(row_, column_);
  if (cell[0].part == CellPart::kTrail) Blank(row_, column_ - 1);
  if (cell[1].part == CellPart::kLead) Blank(row_, column_ + 2);
  const auto colour = static_cast<uint8_t>(colour_);
  cell[0] = TextCell{lead, colour, CellPart::kLead};
  cell[1] = TextCell{trail, colour, CellPart::kTrail};
  column_ += 2;
}

void TextScreen::Write(std::string_view sjis) {
  if (sjis.empty()) return;
  row_ = std::clamp(row_, top_, bottom_);
  const auto* bytes = reinterpret_cast<const unsigned char*>(sjis.data());
  const size_t size = sjis.size();
  for (size_t i = 0; i < size; ++i) {
    const unsigned char b = bytes[i];
    if (IsLeadByte(b) && i + 1 < size) {
      PutDouble(b, bytes[i + 1]);
      ++i;
    } else {
      PutByte(b, CellPart::kSingle);
    }
  }
  ++generation_;
}

void TextScreen::NewLine() {
  row_ = std::clamp(row_, top_, bottom_);
  Wrap();
  ++generation_;
}

void TextScreen::ClearWindow() {
  std::fill(cells_.begin() + (top_ - 1) * kColumns, cells_.begin() + bottom_ * kColumns,
            kBlankCell);
  row_ = top_;
  column_ = 1;
  ++generation_;
}

// ---------------------------------------------------------------------------------------------
// Graphics plane

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Lines are clipped to the plane and a margin of one pixel, in unrounded pixel coordinates
// (pixel n covers [n - 0.5, n + 0.5)). Whole-pixel boundaries keep the cut ends away from
// rounding ties, so a clipped line rounds to the same pixels as its unclipped self would.
constexpr double kMinX = -1;
constexpr double kMaxX = GraphicsPlane::kWidth;
constexpr double kMinY = -1;
constexpr double kMaxY = GraphicsPlane::kHeight;

double RoundPx(double v) { return std::floor(v + 0.5); }

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

GraphicsPlane::GraphicsPlane() : pixels_(kWidth * kHeight, 0) {}

void GraphicsPlane::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  ++generation_;
}

void GraphicsPlane::SetWindow(float x1, float y1, float x2, float y2, bool screenOrder) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      x1 == x2 || y1 == y2) {
    InvalidArgument();
  }
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  screenOrder_ = screenOrder;
}

// Floats are at most 3.4e38 apart and at least 1.4e-45, so the results stay finite in double
// for finite input.
GraphicsPlane::PixelPoint GraphicsPlane::Map(float x, float y) const {
  PixelPoint p;
  p.x = (x - x1_) * (kWidth - 1) / (x2_ - x1_);
  p.y = screenOrder_ ? (y - y1_) * (kHeight - 1) / (y2_ - y1_)
                     : (y2_ - y) * (kHeight - 1) / (y2_ - y1_);
  return p;
}

void GraphicsPlane::Plot(double x, double y, uint8_t colour) {
  if (!(x >= 0 && x <= kWidth - 1 && y >= 0 && y <= kHeight - 1)) return;
  pixels_[static_cast<int>(y) * kWidth + static_cast<int>(x)] = colour;
}

namespace {

int Outcode(double x, double y) {
  int code = 0;
  if (x < kMinX) code |= 1;
  if (x > kMaxX) code |= 2;
  if (y < kMinY) code |= 4;
  if (y > kMaxY) code |= 8;
  return code;
}

// Cohen-Sutherland on doubles. Each cut interpolates from the other end, which keeps the cut
// point accurate when the moved end lies very far out. False: nothing of the line is on the plane.
template <typename Point>
bool ClipToPlane(Point& p, Point& q) {
  for (int round = 0; round < 8; ++round) {
    const int cp = Outcode(p.x, p.y), cq = Outcode(q.x, q.y);
    if ((cp | cq) == 0) return true;
    if (cp & cq) return false;
    const bool moveP = cp != 0;
    Point& m = moveP ? p : q;
    const Point& o = moveP ? q : p;
    const int code = moveP ? cp : cq;
    if (code & 3) {
      const double bx = (code & 1) ? kMinX : kMaxX;
      m.y = o.y + (m.y - o.y) * ((bx - o.x) / (m.x - o.x));
      m.x = bx;
    } else {
      const double by = (code & 4) ? kMinY : kMaxY;
      m.x = o.x + (m.x - o.x) * ((by - o.y) / (m.y - o.y));
      m.y = by;
    }
  }
  return false;  // rounding kept an end outside: treat the line as missing the plane
}

// A rounded pixel coordinate of a clipped end (within a pixel of the plane) as an int.
int ClippedToInt(double v, int limit) {
  return static_cast<int>(std::clamp(RoundPx(v), -2.0, static_cast<double>(limit + 1)));
}

}  // namespace

void GraphicsPlane::LinePx(PixelPoint a, PixelPoint b, uint8_t colour, uint16_t pattern) {
  if (pattern == 0 || !Finite(a.x, a.y) || !Finite(b.x, b.y)) return;
  PixelPoint c0 = a, c1 = b;
  if (!ClipToPlane(c0, c1)) return;
  int x = ClippedToInt(c0.x, kWidth), y = ClippedToInt(c0.y, kHeight);
  const int xEnd = ClippedToInt(c1.x, kWidth), yEnd = ClippedToInt(c1.y, kHeight);
  const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
  const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
  // The pattern keeps the phase it would have had from the unclipped start: one step per pixel
  // along the major axis.
  const bool majorX = dx >= -dy;
  const double skipped =
      majorX ? std::fabs(RoundPx(a.x) - RoundPx(c0.x)) : std::fabs(RoundPx(a.y) - RoundPx(c0.y));
  int step = static_cast<int>(std::fmod(skipped, 16.0));
  int error = dx + dy;
  for (;; ++step) {
    // Plot's test, in integers.
    if ((pattern & (0x8000u >> (step & 15))) && static_cast<unsigned>(x) < unsigned{kWidth} &&
        static_cast<unsigned>(y) < unsigned{kHeight}) {
      pixels_[y * kWidth + x] = colour;
    }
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

void GraphicsPlane::Line(float x1, float y1, float x2, float y2, int colour, int style) {
  LinePx(Map(x1, y1), Map(x2, y2), static_cast<uint8_t>(Resolve(colour)),
         static_cast<uint16_t>(style & 0xFFFF));
  ++generation_;
}

void GraphicsPlane::CirclePx(PixelPoint centre, double radiusPx, uint8_t colour,
                             const ArcSpan& arc) {
  const double cx = RoundPx(centre.x), cy = RoundPx(centre.y), r = RoundPx(radiusPx);
  if (cx + r < 0 || cx - r > kWidth - 1 || cy + r < 0 || cy - r > kHeight - 1) return;

  // The midpoint circle picks, in the octant 0 <= t <= h, the height h = round(sqrt(r² - t²)).
  // Below 2^26 the squares are exact in double and the rounding is settled in integers.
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

  // Window orientation of the pixel axes, for the angles of an arc.
  const double signX = x2_ > x1_ ? 1 : -1;
  const double signY = (y2_ > y1_) == screenOrder_ ? 1 : -1;
  // A pixel within half a pixel of an end belongs to the arc: the ends arrive in single
  // precision, and the pixel on the end ray must not be lost to that rounding.
  const double slack = r > 0 ? 0.5 / r : kTwoPi;
  auto plot = [&](double dx, double dy) {
    const double x = cx + dx, y = cy + dy;
    if (!(x >= 0 && x <= kWidth - 1 && y >= 0 && y <= kHeight - 1)) return;
    if (!arc.full) {
      double angle = std::atan2(dy * signY, dx * signX);
      if (angle < 0) angle += kTwoPi;
      double from = angle - arc.start;
      if (from < 0) from += kTwoPi;
      if (from > arc.span + slack && from < kTwoPi - slack) return;
    }
    pixels_[static_cast<int>(y) * kWidth + static_cast<int>(x)] = colour;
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

void GraphicsPlane::Circle(float x, float y, float r, int colour) {
  if (r < 0 || colour < -1) InvalidArgument();
  ++generation_;
  const PixelPoint centre = Map(x, y);
  const double radiusPx = r * std::fabs((kWidth - 1) / (x2_ - x1_));
  if (!Finite(centre.x, centre.y) || !std::isfinite(radiusPx)) return;
  CirclePx(centre, radiusPx, static_cast<uint8_t>(Resolve(colour)), ArcSpan{});
}

void GraphicsPlane::Arc(float x, float y, float r, int colour, float start, float end) {
  if (r < 0 || colour < -1 || std::fabs(double{start}) > kTwoPi ||
      std::fabs(double{end}) > kTwoPi) {
    InvalidArgument();
  }
  ++generation_;
  const PixelPoint centre = Map(x, y);
  const double radiusPx = r * std::fabs((kWidth - 1) / (x2_ - x1_));
  if (!Finite(centre.x, centre.y) || !std::isfinite(radiusPx) || !Finite(start, end)) return;
  const auto ink = static_cast<uint8_t>(Resolve(colour));

  const double from = std::fabs(double{start}), to = std::fabs(double{end});
  ArcSpan arc;
  arc.start = std::fmod(from, kTwoPi);
  const double stop = std::fmod(to, kTwoPi);
  arc.full = from == to || arc.start == stop;
  arc.span = stop - arc.start;
  if (arc.span < 0) arc.span += kTwoPi;
  CirclePx(centre, radiusPx, ink, arc);

  // Radius lines run from the rounded centre to the drawn circle.
  const PixelPoint c{RoundPx(centre.x), RoundPx(centre.y)};
  const double rr = RoundPx(radiusPx);
  const double signX = x2_ > x1_ ? 1 : -1;
  const double signY = (y2_ > y1_) == screenOrder_ ? 1 : -1;
  for (const float angle : {start, end}) {
    if (!(angle < 0)) continue;
    const double a = std::fabs(double{angle});
    const PixelPoint tip{c.x + rr * std::cos(a) * signX, c.y + rr * std::sin(a) * signY};
    LinePx(c, tip, ink, 0xFFFF);
  }
}

void GraphicsPlane::Paint(float x, float y, int paint, int border) {
  const PixelPoint seed = Map(x, y);
  if (!Finite(seed.x, seed.y)) return;
  const double sxD = RoundPx(seed.x), syD = RoundPx(seed.y);
  if (!(sxD >= 0 && sxD <= kWidth - 1 && syD >= 0 && syD <= kHeight - 1)) return;
  const auto ink = static_cast<uint8_t>(Resolve(paint));
  const auto edge = static_cast<uint8_t>(Resolve(border));
  const int seedX = static_cast<int>(sxD), seedY = static_cast<int>(syD);
  if (pixels_[seedY * kWidth + seedX] == edge) return;
  ++generation_;

  // Visited pixels are marked apart from their colour, so paint == border and paint != border
  // both end, and pixels that already have the paint colour are crossed, not stopped at.
  std::vector<uint8_t> seen(pixels_.size(), 0);
  auto open = [&](int px, int py) {
    const int i = py * kWidth + px;
    return !seen[i] && pixels_[i] != edge;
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
    while (right < kWidth - 1 && open(right + 1, s.y)) ++right;
    for (int i = left; i <= right; ++i) {
      seen[s.y * kWidth + i] = 1;
      pixels_[s.y * kWidth + i] = ink;
    }
    for (const int row : {s.y - 1, s.y + 1}) {
      if (row < 0 || row >= kHeight) continue;
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool o = open(i, row);
        if (o && !inRun) stack.push_back({i, row});
        inRun = o;
      }
    }
  }
}

}  // namespace mz
