/*
 * Builds terminal cells from the text layer and fills the places without visible text from the
 * graphics plane. ComposeRow walks a row from left to right, one or two columns at a time, and
 * calls PlaneCell where the text leaves the plane visible. A double-byte pair takes two cells
 * whatever width the terminal gives its character, so later columns keep their places. The row
 * functions at the end read such finished rows, in which a ch of 0 adds nothing.
 */
#include "platform/frontend/tty/tty_compose.hpp"

#include <wchar.h>

#include <optional>

#include "platform/sjis_unicode.hpp"

namespace mz {
namespace {

constexpr char32_t kBrailleBlank = 0x2800;

// Bit of the braille dot in column dx (0..1), row dy (0..3) of the 2 x 4 grid.
constexpr int BrailleBit(int dx, int dy) { return dy < 3 ? dy + 3 * dx : 6 + dx; }

}  // namespace

int TerminalCharWidth(char32_t ch) { return wcwidth(static_cast<wchar_t>(ch)); }

uint8_t PlaneToTermColour(uint8_t planeColour) {
  // Swaps bits 1 and 2, since red and green trade places between the two numberings: magenta is 3
  // (011) in the plane and 5 (101) in the text.
  static constexpr uint8_t kMap[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  return kMap[planeColour & 7];
}

TermCell PlaneCell(const GraphicsPlane& plane, int row, int column) {
  // Rows and columns count from 1: row 3, column 2 starts at pixel x = 8, y = 32.
  const int x0 = (column - 1) * 8, y0 = (row - 1) * 16;
  int counts[8] = {};
  int dots = 0;
  for (int dy = 0; dy < 16; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      uint8_t p = plane.Pixel(x0 + dx, y0 + dy);
      if (p == 0) continue;
      ++counts[p & 7];
      dots |= 1 << BrailleBit(dx / 4, dy / 4);
    }
  }
  TermCell cell;
  if (dots == 0) return cell;
  int best = 1;
  for (int c = 2; c < 8; ++c) {
    if (counts[c] > counts[best]) best = c;
  }
  // The dot mask is the offset into the braille block: the top left dot alone is bit 0 and gives
  // U+2801, the bottom right alone is bit 7 and gives U+2880.
  cell.ch = kBrailleBlank + static_cast<char32_t>(dots);
  cell.foreground = PlaneToTermColour(static_cast<uint8_t>(best));
  return cell;
}

TermRow ComposeRow(const TextScreen& text, const GraphicsPlane& plane, int row, CharWidth width) {
  TermRow out;
  int column = 1;
  while (column <= TextScreen::kColumns) {
    const TextCell& cell = text.At(row, column);
    int cells = 1;
    std::optional<char32_t> ch;
    if (cell.part == CellPart::kLead && column < TextScreen::kColumns &&
        text.At(row, column + 1).part == CellPart::kTrail) {
      cells = 2;
      ch = SjisPairToUnicode(cell.byte, text.At(row, column + 1).byte)
               .value_or(kReplacementCharacter);
    } else if (cell.part == CellPart::kSingle) {
      ch = SjisByteToUnicode(cell.byte);
    }  // else half of a double-byte character without its other half: nothing to show
    // For example 28 = 16 + 8 + 4 is colour 4, reversed and blinking.
    const uint8_t colour = cell.colour & 7;
    const bool reverse = (cell.colour & 8) != 0;
    const bool blink = (cell.colour & 16) != 0;
    TermCell* first = &out[column - 1];
    // Reverse video is excluded because even a blank then paints a coloured block, which must
    // cover the plane.
    if (!reverse && (colour == kTermBlack || !ch || *ch == U' ')) {
      for (int i = 0; i < cells; ++i) first[i] = PlaneCell(plane, row, column + i);
      column += cells;
      continue;
    }
    TermCell shown;
    shown.foreground = reverse ? kTermBlack : colour;
    shown.background = reverse ? colour : kTermBlack;
    shown.blink = blink;
    shown.ch = ch.value_or(U' ');
    const int w = width(shown.ch);
    if (w < 1 || w > cells) shown.ch = kReplacementCharacter;  // cannot fill its cells
    first[0] = shown;
    if (cells == 2) {
      TermCell second = shown;
      // w is still the width of the original character, so one replaced above gets a pad cell
      // here.
      second.ch = (w == 2) ? 0 : U' ';  // covered by the wide character, or a pad cell
      first[1] = second;
    }
    column += cells;
  }
  return out;
}

bool RowShowsAnything(const TermRow& row) {
  for (const TermCell& c : row) {
    if (c.background != kTermBlack) return true;
    if (c.ch != 0 && c.ch != U' ' && c.ch != U'\u3000') return true;
  }
  return false;
}

std::string TermRowText(const TermRow& row) {
  std::string s;
  for (const TermCell& c : row) {
    if (c.ch != 0) AppendUtf8(s, c.ch);
  }
  return s;
}

}  // namespace mz
