// Frame composition: the plane first, then each text cell over it.
#include "platform/frontend/sdl/frame.hpp"

#include "platform/sjis_unicode.hpp"

namespace mz {
namespace {

const Glyph* GlyphOf(const GlyphFont& font, std::optional<char32_t> cp) {
  const Glyph* g = cp ? font.Find(*cp) : nullptr;
  return g ? g : font.Find(kReplacementCharacter);
}

// Draws `glyph` (or nothing) over `cells` cells from the pixel (x0, y0).
void DrawCell(const Glyph* glyph, int cells, uint8_t colour, int x0, int y0,
              std::vector<uint32_t>& out) {
  const uint32_t ink = kTextPalette[colour & 7];
  const bool reverse = (colour & 8) != 0;
  const int width = cells * kCellWidth;
  // An 8-pixel glyph over two cells: each pixel twice.
  const bool stretch = glyph && glyph->width == 8 && cells == 2;
  for (int row = 0; row < kCellHeight; ++row) {
    const uint16_t bits = glyph ? glyph->rows[row] : 0;
    uint32_t* px = &out[(y0 + row) * kFrameWidth + x0];
    for (int i = 0; i < width; ++i) {
      const int bit = stretch ? i / 2 : i;
      const bool set = bit < 16 && (bits >> (15 - bit) & 1) != 0;
      if (set != reverse) px[i] = ink;
    }
  }
}

}  // namespace

FrameInfo ComposeFrame(const TextScreen& text, const GraphicsPlane& plane, const GlyphFont& font,
                       bool blinkOn, std::vector<uint32_t>& out) {
  out.resize(kFrameWidth * kFrameHeight);
  const std::vector<uint8_t>& pixels = plane.Pixels();
  for (size_t i = 0; i < out.size(); ++i) out[i] = kPlanePalette[pixels[i] & 7];

  FrameInfo info;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    const int y0 = (row - 1) * kCellHeight;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const TextCell& cell = text.At(row, column);
      int cells = 1;
      const Glyph* glyph = nullptr;
      if (cell.part == CellPart::kLead && column < TextScreen::kColumns &&
          text.At(row, column + 1).part == CellPart::kTrail) {
        cells = 2;
        glyph = GlyphOf(font, SjisPairToUnicode(cell.byte, text.At(row, column + 1).byte));
      } else if (cell.part == CellPart::kSingle) {
        if (auto cp = SjisByteToUnicode(cell.byte)) glyph = GlyphOf(font, cp);
      }
      // Anything else (a half without its partner, a control byte) is a blank cell.
      const int x0 = (column - 1) * kCellWidth;
      if ((cell.colour & 16) != 0) {
        info.hasBlink = true;
        if (!blinkOn) {
          column += cells - 1;
          continue;
        }
      }
      DrawCell(glyph, cells, cell.colour, x0, y0, out);
      column += cells - 1;
    }
  }
  return info;
}

}  // namespace mz
