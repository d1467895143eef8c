// The text layer and the graphics plane: cell writing with deferred wrap and window scrolling,
// and the plane's window mapping and argument checks in front of its rasterisers.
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

using raster::RoundPx;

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

raster::Orientation GraphicsPlane::Axes() const {
  return {x2_ > x1_ ? 1.0 : -1.0, (y2_ > y1_) == screenOrder_ ? 1.0 : -1.0};
}

void GraphicsPlane::Line(float x1, float y1, float x2, float y2, int colour, int style) {
  raster::Line(pixels_.data(), Map(x1, y1), Map(x2, y2), static_cast<uint8_t>(Resolve(colour)),
               static_cast<uint16_t>(style & 0xFFFF));
  ++generation_;
}

void GraphicsPlane::Circle(float x, float y, float r, int colour) {
  if (r < 0 || colour < -1) InvalidArgument();
  ++generation_;
  const PixelPoint centre = Map(x, y);
  const double radiusPx = r * std::fabs((kWidth - 1) / (x2_ - x1_));
  if (!Finite(centre.x, centre.y) || !std::isfinite(radiusPx)) return;
  raster::Circle(pixels_.data(), centre, radiusPx, static_cast<uint8_t>(Resolve(colour)),
                 raster::ArcSpan{}, Axes());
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
  raster::ArcSpan arc;
  arc.start = std::fmod(from, kTwoPi);
  const double stop = std::fmod(to, kTwoPi);
  arc.full = from == to || arc.start == stop;
  arc.span = stop - arc.start;
  if (arc.span < 0) arc.span += kTwoPi;
  const raster::Orientation axes = Axes();
  raster::Circle(pixels_.data(), centre, radiusPx, ink, arc, axes);

  // Radius lines run from the rounded centre to the drawn circle.
  const PixelPoint c{RoundPx(centre.x), RoundPx(centre.y)};
  const double rr = RoundPx(radiusPx);
  for (const float angle : {start, end}) {
    if (!(angle < 0)) continue;
    const double a = std::fabs(double{angle});
    const PixelPoint tip{c.x + rr * std::cos(a) * axes.signX, c.y + rr * std::sin(a) * axes.signY};
    raster::Line(pixels_.data(), c, tip, ink, 0xFFFF);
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
  if (fill_.Run(pixels_.data(), seedX, seedY, ink, edge)) ++generation_;
}

}  // namespace mz
