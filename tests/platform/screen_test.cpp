// The text layer: deferred wrap, double-byte characters at the right edge and under overwrites,
// window scrolling, cursor and colour checks.
#include "platform/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::ToUtf8;

// Shift JIS texts as UTF-8, for readable failures.
std::vector<std::string> Utf8(const std::vector<std::string>& sjis) {
  std::vector<std::string> utf8;
  for (const auto& s : sjis) utf8.push_back(ToUtf8(s));
  return utf8;
}

// Rows from..to, each trimmed of trailing blanks, as UTF-8.
std::vector<std::string> Rows(const TextScreen& s, int from, int to) {
  std::vector<std::string> rows;
  for (int r = from; r <= to; ++r) {
    std::string bytes = s.RowBytes(r);
    // On a blank row find_last_not_of answers npos, and npos + 1 wraps to 0, so the erase leaves
    // an empty string. Trimming the raw bytes is sound because a blank is no valid Shift JIS trail
    // byte.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    rows.push_back(bytes);
  }
  return Utf8(rows);
}

// The parts of the first n cells of a row: S single, L lead, T trail.
std::string Parts(const TextScreen& s, int row, int n) {
  // Rows and columns count from 1 here, as the cursor does, so the letter at index i belongs to
  // column i + 1.
  std::string parts;
  for (int c = 1; c <= n; ++c) {
    switch (s.At(row, c).part) {
      case CellPart::kSingle:
        parts += 'S';
        break;
      case CellPart::kLead:
        parts += 'L';
        break;
      case CellPart::kTrail:
        parts += 'T';
        break;
    }
  }
  return parts;
}

// The colours of the first n cells, one character each, so that a run of cells compares as a
// string. The 32 digits cover the colours SetColour accepts, 0 to 31: colour 12 reads C and 31
// reads V.
std::string Colours(const TextScreen& s, int row, int n) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string colours;
  for (int c = 1; c <= n; ++c) colours += kDigits[s.At(row, c).colour];
  return colours;
}

using test::ErrorOf;

TEST(TextScreen, StartsBlankWhiteAtTopLeft) {
  TextScreen s;
  EXPECT_EQ(s.RowBytes(1), std::string(80, ' '));
  EXPECT_EQ(s.RowBytes(25), std::string(80, ' '));
  EXPECT_EQ(Colours(s, 25, 80), std::string(80, '7'));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.WindowTop(), 1);
  EXPECT_EQ(s.WindowBottom(), 25);
}

// A full row leaves the cursor at column 81, one past the edge, and touches nothing below. The
// next character carries out the wrap first, so B lands in row 2, column 1 and the cursor ends at
// column 2.
TEST(TextScreen, WrapIsDeferredUntilTheNextCharacter) {
  TextScreen s;
  s.Write(std::string(80, 'A'));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 81);
  EXPECT_EQ(s.RowBytes(2), std::string(80, ' '));
  s.Write("B");
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorColumn(), 2);
  EXPECT_EQ(Rows(s, 1, 3), (std::vector<std::string>{std::string(80, 'A'), "B", ""}));
}

// The wrap still pending at column 81 must not add to the move of NewLine itself; if both counted,
// B would land in row 3.
TEST(TextScreen, NewLineAfterAFullRowMovesOneRowOnly) {
  TextScreen s;
  s.Write(std::string(80, 'A'));
  s.NewLine();
  s.Write("B");
  EXPECT_EQ(Rows(s, 1, 3), (std::vector<std::string>{std::string(80, 'A'), "B", ""}));
}

TEST(TextScreen, DoubleByteCharacterAtTheRightEdge) {
  struct {
    int column;
    std::vector<std::string> rows;  // rows 1 and 2
    std::string partsRow1End;       // columns 77..80
    int cursorRow, cursorColumn;
  } kCases[] = {
      // Fits in 79-80: the cursor waits past the edge.
      {79, {std::string(78, '.') + "漢", ""}, "SSLT", 1, 81},
      // Would start in 80: column 80 keeps its dot, the character opens row 2.
      {80, {std::string(80, '.'), "漢"}, "SSSS", 2, 3},
      // The cursor already past the edge.
      {81, {std::string(80, '.'), "漢"}, "SSSS", 2, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.column);
    TextScreen s;
    s.Write(std::string(80, '.'));
    // MoveCursor refuses column 81, so that case relies on the 80 dots having left the cursor
    // there.
    if (c.column <= 80) s.MoveCursor(1, c.column);
    s.Write("漢");
    // The expected rows go through the same conversion as the actual ones, since the literals are
    // Shift JIS bytes when the test runs.
    EXPECT_EQ(Rows(s, 1, 2), Utf8(c.rows));
    EXPECT_EQ(Parts(s, 1, 80).substr(76), c.partsRow1End);
    EXPECT_EQ(s.CursorRow(), c.cursorRow);
    EXPECT_EQ(s.CursorColumn(), c.cursorColumn);
  }
}

// The row starts as two characters in columns 1 to 4, LTLT. Writing a double-byte character at
// column 2 takes the trail of the first and the lead of the second, so columns 1 and 4 turn blank:
// SLTS. No lead may stay without its trail, nor a trail without its lead.
TEST(TextScreen, OverwritingHalfADoubleByteCharacterBlanksTheOtherHalf) {
  struct {
    const char* name;
    int column;
    const char* text;
    const char* row;  // UTF-8, trailing blanks trimmed
    const char* parts;
  } kCases[] = {
      {"single on a lead", 1, "x", "x 字", "SSLT"},
      {"single on a trail", 2, "x", " x字", "SSLT"},
      {"double on lead and trail", 1, "表", "表字", "LTLT"},
      {"double across two", 2, "表", " 表", "SLTS"},
      {"double from a trail onto a single", 4, "表", "漢 表", "LTSLT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TextScreen s;
    s.Write("漢字");
    s.MoveCursor(1, c.column);
    // A writing colour other than the blank colour 7 makes it visible which of the two a blanked
    // half took.
    s.SetColour(2);
    s.Write(c.text);
    EXPECT_EQ(Rows(s, 1, 1)[0], ToUtf8(c.row));
    std::string parts = c.parts;
    EXPECT_EQ(Parts(s, 1, static_cast<int>(parts.size())), parts);
    // Blanked halves take the blank colour, not the writing colour.
    for (int col = 1; col <= 5; ++col) {
      if (s.At(1, col).byte == ' ') {
        EXPECT_EQ(s.At(1, col).colour, 7) << col;
      }
    }
  }
}

// A lead byte is joined with its trail within one Write call and is not held over to the next one.
TEST(TextScreen, LeadByteEndingTheTextIsASingleCell) {
  TextScreen s;
  s.Write("\x8A");
  EXPECT_EQ(s.At(1, 1).byte, 0x8A);
  EXPECT_EQ(s.At(1, 1).part, CellPart::kSingle);
  EXPECT_EQ(s.CursorColumn(), 2);
  // The byte that follows in the next write is its own cell.
  s.Write("A");
  // 41 hex is in the range of trail bytes, so nothing but the boundary between the two calls keeps
  // 8A and A apart.
  EXPECT_EQ(Parts(s, 1, 3), "SSS");
}

TEST(TextScreen, TrailByteOfAnyValueIsStoredAsIs) {
  TextScreen s;
  s.Write("表示");  // 95 5C: the trail looks like a backslash
  EXPECT_EQ(test::Hex(s.RowBytes(1).substr(0, 4)), "95 5C 8E A6");
}

// SetWindow moves the cursor to the window's first row. The letters replace the first character of
// rows 3 to 5, giving aow3, bow4 and cow5, as NewLine does not clear the row it enters. The third
// NewLine drops aow3 and moves the other two up, while rows 2 and 6 stay.
TEST(TextScreen, WindowScrollsOnlyItsRows) {
  TextScreen s;
  for (int r = 1; r <= 25; ++r) {
    s.MoveCursor(r, 1);
    s.Write("row" + std::to_string(r));
  }
  s.SetWindow(3, 5);
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorColumn(), 1);
  s.SetColour(2);
  s.Write("a");
  s.NewLine();
  s.Write("b");
  s.NewLine();
  s.Write("c");
  s.NewLine();  // on the bottom row: scrolls
  s.Write("d");
  EXPECT_EQ(Rows(s, 1, 7),
            (std::vector<std::string>{"row1", "row2", "bow4", "cow5", "d", "row6", "row7"}));
  EXPECT_EQ(Colours(s, 5, 3), "277");  // the new bottom row is blank in colour 7
  EXPECT_EQ(s.CursorRow(), 5);
}

TEST(TextScreen, WrappingOnTheBottomRowScrollsTheWindow) {
  TextScreen s;
  s.MoveCursor(23, 1);
  s.Write("above");
  s.SetWindow(24, 25);
  s.Write("first");
  s.MoveCursor(25, 76);
  // Five digits fill columns 76 to 80 and the 6 then wraps on the window's last row. The scroll
  // pushes out "first", moves 12345 up to row 24 and leaves row 23, outside the window, alone.
  s.Write("123456789");
  EXPECT_EQ(Rows(s, 23, 25),
            (std::vector<std::string>{"above", std::string(75, ' ') + "12345", "6789"}));
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorColumn(), 5);
}

// The character does not fit in column 80, so the wrap comes before anything is stored. The
// scrolled row is therefore still blank in row 24, and the character opens row 25.
TEST(TextScreen, DoubleByteWrapOnTheBottomRowScrolls) {
  TextScreen s;
  s.MoveCursor(25, 80);
  s.Write("漢");
  EXPECT_EQ(Rows(s, 24, 25), Utf8({"", "漢"}));
  EXPECT_EQ(Parts(s, 25, 3), "LTS");
}

TEST(TextScreen, LongTextScrollsTheWholeScreen) {
  TextScreen s;
  std::string text;
  // Each letter fills one row, so the letter shows which row of the text survived. The sixth row
  // is F, and the thirtieth is D because 29 % 26 is 3.
  for (int r = 0; r < 30; ++r) text += std::string(80, static_cast<char>('A' + r % 26));
  s.Write(text);
  // 30 full rows on 25: rows 6..30 remain, the cursor waits past the last column.
  EXPECT_EQ(s.RowBytes(1), std::string(80, 'F'));
  EXPECT_EQ(s.RowBytes(25), std::string(80, 'D'));
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorColumn(), 81);
}

TEST(TextScreen, ClearWindowBlanksOnlyTheWindow) {
  TextScreen s;
  s.SetColour(4);
  for (int r = 1; r <= 6; ++r) {
    s.MoveCursor(r, 1);
    s.Write("xx");
  }
  s.SetWindow(2, 4);
  // The cursor is moved off the window's first cell so that its return there by ClearWindow can be
  // seen.
  s.MoveCursor(4, 3);
  s.ClearWindow();
  EXPECT_EQ(Rows(s, 1, 6), (std::vector<std::string>{"xx", "", "", "", "xx", "xx"}));
  // Cleared cells take colour 7 although the writing colour is still 4.
  EXPECT_EQ(Colours(s, 3, 2), "77");
  EXPECT_EQ(Colours(s, 5, 2), "44");
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorColumn(), 1);
  s.ResetWindow();
  EXPECT_EQ(s.WindowTop(), 1);
  EXPECT_EQ(s.WindowBottom(), 25);
  EXPECT_EQ(s.CursorRow(), 1);
}

// An error of 0 means the call went through. The limits are the window's rows, not the screen's:
// row 4 is refused in a window of 5 to 10. Column 81 is refused even though writing can leave the
// cursor there.
TEST(TextScreen, MoveCursorChecksTheWindowAndTheColumn) {
  struct {
    int top, bottom, row, column, error;
  } kCases[] = {
      {1, 25, 1, 1, 0}, {1, 25, 25, 80, 0}, {1, 25, 0, 1, 5}, {1, 25, 26, 1, 5},
      {1, 25, 1, 0, 5}, {1, 25, 1, 81, 5},  {5, 10, 5, 1, 0}, {5, 10, 10, 40, 0},
      {5, 10, 4, 1, 5}, {5, 10, 11, 1, 5},  {7, 7, 7, 80, 0}, {7, 7, 8, 1, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.top << "-" << c.bottom << " " << c.row << "," << c.column);
    TextScreen s;
    // This also puts the cursor on the window's top row, which is where a refused move must leave
    // it.
    s.SetWindow(c.top, c.bottom);
    EXPECT_EQ(ErrorOf([&] { s.MoveCursor(c.row, c.column); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(s.CursorRow(), c.row);
      EXPECT_EQ(s.CursorColumn(), c.column);
    } else {
      EXPECT_EQ(s.CursorRow(), c.top);  // unchanged
    }
  }
}

// A window of one row is allowed. A refused call keeps the window the screen started with, rows 1
// to 25, instead of taking over one of its two limits.
TEST(TextScreen, SetWindowChecksItsRows) {
  struct {
    int top, bottom, error;
  } kCases[] = {
      {1, 25, 0}, {3, 3, 0}, {0, 5, 5}, {5, 4, 5}, {1, 26, 5}, {26, 26, 5}, {-1, 3, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.top << "-" << c.bottom);
    TextScreen s;
    EXPECT_EQ(ErrorOf([&] { s.SetWindow(c.top, c.bottom); }), c.error);
    EXPECT_EQ(s.WindowTop(), c.error ? 1 : c.top);
    EXPECT_EQ(s.WindowBottom(), c.error ? 25 : c.bottom);
  }
}

// A refused colour leaves the starting colour 7 in force. The second part shows that a colour
// stays with the cells written in it: changing to 3 does not recolour a and b, and both halves of
// a double-byte character get it.
TEST(TextScreen, ColoursAreCheckedAndWrittenPerCell) {
  struct {
    int colour, error;
  } kCases[] = {{0, 0}, {7, 0}, {15, 0}, {18, 0}, {31, 0}, {-1, 5}, {32, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.colour);
    TextScreen s;
    EXPECT_EQ(ErrorOf([&] { s.SetColour(c.colour); }), c.error);
    EXPECT_EQ(s.Colour(), c.error ? 7 : c.colour);
  }
  TextScreen s;
  s.SetColour(12);
  s.Write("ab");
  s.SetColour(3);
  s.Write("漢");
  EXPECT_EQ(Colours(s, 1, 5), "CC337");
}

TEST(TextScreen, AtAndRowBytesRejectCellsOffTheScreen) {
  TextScreen s;
  EXPECT_EQ(ErrorOf([&] { s.At(0, 1); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.At(1, 81); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.RowBytes(26); }), 5);
}

TEST(TextScreen, GenerationMovesOnEveryChange) {
  TextScreen s;
  uint64_t g = s.Generation();
  // Each call also takes the current count as the new base, so every check covers just the action
  // since the last one.
  auto changed = [&] {
    const bool moved = s.Generation() != g;
    g = s.Generation();
    return moved;
  };
  s.Write("a");
  EXPECT_TRUE(changed());
  s.NewLine();
  EXPECT_TRUE(changed());
  s.MoveCursor(3, 3);
  EXPECT_TRUE(changed());
  s.ClearWindow();
  EXPECT_TRUE(changed());
  // Writing no characters is no change, so a count that stands still can be read as an unchanged
  // screen.
  s.Write("");
  EXPECT_FALSE(changed());
}

}  // namespace
}  // namespace mz
