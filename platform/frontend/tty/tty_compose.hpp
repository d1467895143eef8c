// What the terminal shows of the machine's display: each row of the text layer as terminal
// cells (Shift JIS turned into characters, colours resolved, a pad cell after a double-byte
// character the terminal draws one column wide) over the graphics plane drawn in braille dots
// where no text stands. Pure: the caller draws the cells with its terminal library.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.hpp"

namespace mz {

// Colours of the terminal cells, in the numbering of the text colours:
// 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 yellow, 7 white.
inline constexpr uint8_t kTermBlack = 0;

struct TermCell {
  char32_t ch = U' ';  // 0: the right half of the wide character in the cell before
  uint8_t foreground = 7;
  uint8_t background = kTermBlack;
  bool blink = false;
  bool operator==(const TermCell&) const = default;
};

using TermRow = std::array<TermCell, TextScreen::kColumns>;

// Columns the terminal gives a character: 1 or 2, or 0 / -1 for one it cannot show alone.
using CharWidth = int (*)(char32_t);
int TerminalCharWidth(char32_t ch);  // wcwidth in the current locale

// The plane colour (0 black, 1 blue, 2 red, 3 magenta, 4 green, 5 cyan, 6 yellow, 7 white) in
// the numbering of the text colours.
uint8_t PlaneToTermColour(uint8_t planeColour);

// The 8 x 16 pixels of cell (row, column) as one braille character (2 x 4 dots, a dot lit when
// any pixel of its 4 x 4 block is set) in the most frequent colour of the lit pixels (the
// lowest on a tie); a blank cell when no pixel is set.
TermCell PlaneCell(const GraphicsPlane& plane, int row, int column);

// Row 1..25 of the display. A cell without visible text (a blank, colour 0 without reverse
// video, a byte that is no character) shows the plane. Reverse video swaps the colours;
// +16 blinks.
TermRow ComposeRow(const TextScreen& text, const GraphicsPlane& plane, int row,
                   CharWidth width = TerminalCharWidth);

// Whether the row shows anything: a character other than a blank, or a coloured background.
bool RowShowsAnything(const TermRow& row);

// The characters of a row as UTF-8, the right halves of wide characters left out (what the
// terminal shows on that line).
std::string TermRowText(const TermRow& row);

}  // namespace mz
