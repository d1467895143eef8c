// The terminal rows composed from the display: Shift JIS in the terminal's widths (pad cells
// after characters it draws narrow), colours with reverse video and blink, and the plane in
// braille dots wherever no text stands.
#ifdef MIZARO_HAVE_TTY
#include "platform/frontend/tty/tty_compose.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/support.hpp"

namespace mz {
namespace {

class TtyCompose : public ::testing::Test {
 protected:
  void SetUp() override {
    // The widths are those of the C.UTF-8 locale, as the terminal's own.
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { setlocale(LC_CTYPE, "C"); }

  // Terminal columns the row takes: exactly 80 when no half of a wide character is orphaned.
  static int Columns(const TermRow& row) {
    int n = 0;
    for (const TermCell& c : row) {
      if (c.ch != 0) n += TerminalCharWidth(c.ch);
    }
    return n;
  }
  // Per terminal cell: foreground digits, background digits, blink marks.
  static std::string Foregrounds(const TermRow& row) {
    std::string s;
    for (const TermCell& c : row) s += static_cast<char>('0' + c.foreground);
    return s;
  }
  static std::string Backgrounds(const TermRow& row) {
    std::string s;
    for (const TermCell& c : row) s += static_cast<char>('0' + c.background);
    return s;
  }
  static std::string Blinks(const TermRow& row) {
    std::string s;
    for (const TermCell& c : row) s += c.blink ? 'b' : '.';
    return s;
  }
  static std::string Padded(const std::string& utf8, int spaces) {
    return utf8 + std::string(spaces, ' ');
  }

  TextScreen text;
  GraphicsPlane plane;
};

TEST_F(TtyCompose, DoubleByteCharactersTheTerminalDrawsNarrowGetAPadCell) {
  struct {
    const char* sjis;
    const char* shown;  // what the terminal line reads, before the trailing blanks
    int blanks;
  } kCases[] = {
      {"ＡＢあ亜", "ＡＢあ亜", 72},  // wide in both
      {"─┐│└", "─ ┐ │ └ ", 72},      // box drawing: one terminal column
      {"ｱｲｳ", "ｱｲｳ", 77},            // half-width kana: single bytes
      {"○×■→", "○ × ■ → ", 72},      // symbols of ambiguous width
      {"A─Bあ", "A─ Bあ", 74},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(test::ToUtf8(c.sjis));
    TextScreen t;
    t.Write(c.sjis);
    TermRow row = ComposeRow(t, plane, 1);
    EXPECT_EQ(TermRowText(row), Padded(test::ToUtf8(c.shown), c.blanks));
    EXPECT_EQ(Columns(row), 80);
  }
}

TEST_F(TtyCompose, OverwritingHalfOfAWideCharacterLeavesNoOrphan) {
  text.Write("あいう");
  text.MoveCursor(1, 2);
  text.Write("x");  // over the right half of あ
  text.MoveCursor(1, 4);
  text.Write("─");  // over the right half of い and the left of う
  TermRow row = ComposeRow(text, plane, 1);
  EXPECT_EQ(TermRowText(row), Padded(test::ToUtf8(" x ─  "), 74));
  EXPECT_EQ(Columns(row), 80);
}

TEST_F(TtyCompose, ColoursReverseVideoAndBlink) {
  struct {
    int colour;
    const char* sjis;
  } kWrites[] = {{3, "AB"}, {12, " 1 "}, {18, "C"}, {15, "  "}, {26, "D"}, {1, "漢"}};
  for (const auto& w : kWrites) {
    text.SetColour(w.colour);
    text.Write(w.sjis);
  }
  TermRow row = ComposeRow(text, plane, 1);
  EXPECT_EQ(TermRowText(row), Padded(test::ToUtf8("AB 1 C  D漢"), 69));
  const std::string rest(69, '7');
  EXPECT_EQ(Foregrounds(row), "33000200011" + rest);
  EXPECT_EQ(Backgrounds(row), "00444077200" + std::string(69, '0'));
  EXPECT_EQ(Blinks(row), ".....b..b.." + std::string(69, '.'));
}

TEST_F(TtyCompose, PlaneShowsWhereNoTextStands) {
  const char* kDots24 = "\xE2\xA0\xA4";  // U+2824 in UTF-8: the third row of dots
  plane.Line(0, 8, 639, 8, 2, -1);       // red across row 1, in the third dot row
  text.Write("AB");
  text.SetColour(0);
  text.Write("hidden");  // colour 0 is invisible: the plane shows through
  text.SetColour(15);
  text.Write(" ");  // a reverse-video blank is text
  text.SetColour(7);
  text.Write("  ");
  text.SetColour(0);
  text.Write("漢");
  TermRow row = ComposeRow(text, plane, 1);
  std::string dots;
  for (int i = 0; i < 6; ++i) dots += kDots24;
  std::string expected = "AB" + dots + " ";
  for (int i = 9; i < 80; ++i) expected += kDots24;
  EXPECT_EQ(TermRowText(row), expected);
  EXPECT_EQ(Foregrounds(row), "77" + std::string(6, '4') + "0" + std::string(71, '4'));
  EXPECT_EQ(Backgrounds(row), std::string(8, '0') + "7" + std::string(71, '0'));
  EXPECT_EQ(TermRowText(ComposeRow(text, plane, 2)), std::string(80, ' '));
}

// What decides whether a terminal of 24 rows must show row 25.
TEST_F(TtyCompose, ARowShowsAnythingVisible) {
  struct {
    const char* what;
    int colour;
    const char* sjis;  // written at column 40
    bool plane;        // a pixel set in the row
    bool shows;
  } kCases[] = {
      {"nothing", 7, "", false, false},
      {"blanks", 7, "   ", false, false},
      {"full-width blanks", 7, "\x81\x40\x81\x40", false, false},
      {"text in black", 0, "hidden", false, false},
      {"a character", 7, "x", false, true},
      {"a double-byte character", 4, "漢", false, true},
      {"a reverse-video blank", 15, " ", false, true},
      {"a plane pixel", 7, "", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TextScreen t;
    GraphicsPlane p;
    t.SetColour(c.colour);
    t.MoveCursor(25, 40);
    t.Write(c.sjis);
    if (c.plane) p.Line(100, 390, 100, 390, 3, -1);
    EXPECT_EQ(RowShowsAnything(ComposeRow(t, p, 25)), c.shows);
  }
}

TEST_F(TtyCompose, PlaneCellsAreBrailleInTheirMainColour) {
  struct Dot {
    int dx, dy, colour;
  };
  struct {
    const char* what;
    std::vector<Dot> dots;
    char32_t ch;
    int foreground;
  } kCases[] = {
      {"empty", {}, U' ', 7},
      {"top left, red", {{0, 0, 2}}, 0x2801, 4},
      {"bottom right, blue", {{7, 15, 1}}, 0x2880, 1},
      {"one pixel lights its 4 x 4 block", {{5, 6, 4}}, 0x2810, 2},
      {"two blocks", {{4, 0, 7}, {0, 4, 7}}, 0x280A, 7},
      {"bottom row of dots", {{0, 12, 3}, {6, 13, 3}}, 0x28C0, 5},
      {"the most frequent colour",
       {{0, 0, 4}, {1, 0, 1}, {2, 0, 1}, {3, 0, 4}, {4, 0, 1}},
       0x2809,
       1},
      {"a tie goes to the lowest", {{0, 0, 6}, {1, 0, 5}, {2, 0, 5}, {3, 0, 6}}, 0x2801, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    GraphicsPlane p;
    for (const Dot& d : c.dots) {
      float x = 16 + d.dx, y = 16 + d.dy;  // cell row 2, column 3
      p.Line(x, y, x, y, d.colour, -1);
    }
    TermCell cell = PlaneCell(p, 2, 3);
    EXPECT_EQ(static_cast<uint32_t>(cell.ch), static_cast<uint32_t>(c.ch));
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, kTermBlack);
    EXPECT_EQ(PlaneCell(p, 2, 2), TermCell{}) << "the cell before";
  }
  GraphicsPlane full;
  full.Paint(0, 0, 6, 7);
  EXPECT_EQ(PlaneCell(full, 25, 80), (TermCell{0x28FF, 6, kTermBlack, false}));
}

}  // namespace
}  // namespace mz
#endif  // MIZARO_HAVE_TTY
