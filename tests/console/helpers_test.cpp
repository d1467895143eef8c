/*
 * Checks the console helpers on a headless machine: the message line, waiting for a key or click,
 * the pointer calls, clearing the job screen, the listing check and number fields. A Rig joins
 * machine, front end, console and pointer flags, and most cases build a new one so that no state
 * carries over. Tests queue keys and presses before the call, or from the front end's idle action,
 * and then read the results from the screen cells, the pointer and the front end's counters.
 */
#include "console/helpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::ToUtf8;

// A front end for tests: counts the idle steps and runs an action on each (by default a wait
// with nothing to deliver is a test failure, not a hang).
class CountingFrontEnd : public FrontEnd {
 public:
  // The count goes up before the action runs, so an action can tell which step it is in: idles is
  // 1 during the first.
  void Idle() override {
    ++idles;
    if (!onIdle) throw std::runtime_error("waited with no input left");
    onIdle();
  }
  void PointerVisibilityChanged(bool visible) override {
    ++visibilityChanges;
    lastVisible = visible;
  }
  // While this is empty, any wait throws, so tests that queue all their input beforehand also
  // prove that the helper does not idle.
  std::function<void()> onIdle;
  int idles = 0;
  int visibilityChanges = 0;
  bool lastVisible = false;
};

// The console is built on the machine, so the machine must be declared before it. The machine
// holds the address of this Rig's own front end.
struct Rig {
  Machine machine;
  CountingFrontEnd frontEnd;
  Console console{machine};
  PointerFlags flags;
  Rig() { machine.frontEnd = &frontEnd; }
  // Gives one character per column, so a whole row of colours can be compared as a string. Colours
  // 0 to 31 become the digits 0 to 9 and the letters A to V: 18 is I.
  std::string RowColours(int row) const {
    std::string out;
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      out += "0123456789ABCDEFGHIJKLMNOPQRSTUV"[machine.text.At(row, c).colour];
    }
    return out;
  }
};

// The message owns 70 columns: shorter text is padded with blanks in the message colour, and an
// empty text wipes the field. Column 1 and columns 72 to 80 keep what they had.
TEST(ShowMessageLine, FillsColumnsTwoToSeventyOneAndKeepsTheColour) {
  const std::string kFortyEight =
      "ＤＸＦファイルを指定して下さい。＜ＥＳＣ＞で終了";  // 24 characters
  // Lengths are counted in bytes, two for each of these characters, so 48 bytes of text leave 22
  // blanks in the field of 70.
  ASSERT_EQ(kFortyEight.size(), 48u);
  struct {
    int colour;
    std::string text;
    std::string row;      // the 80 bytes of row 23 afterwards
    std::string colours;  // the colours of row 23 afterwards
  } kCases[] = {
      {7, "", "X" + std::string(70, ' ') + std::string(9, 'X'),
       "5" + std::string(70, '7') + std::string(9, '5')},
      {4, "ERROR", "XERROR" + std::string(65, ' ') + std::string(9, 'X'),
       "5" + std::string(70, '4') + std::string(9, '5')},
      {2, kFortyEight, "X" + kFortyEight + std::string(22, ' ') + std::string(9, 'X'),
       "5" + std::string(70, '2') + std::string(9, '5')},
      {18, std::string(70, 'M'), "X" + std::string(70, 'M') + std::string(9, 'X'),
       "5" + std::string(70, 'I') + std::string(9, '5')},
  };
  for (const auto& c : kCases) {
    Rig rig;
    // Rows 22 to 24 are filled with X in colour 5 first, so a cell touched by mistake in row 23 or
    // text spilling into a neighbouring row can be seen.
    rig.console.SetTextColour(5);
    for (int row = 22; row <= 24; ++row) {
      rig.console.MoveCursor(row, 1);
      rig.console.WriteText(std::string(80, 'X'));
    }
    ShowMessageLine(rig.console, c.colour, c.text);
    EXPECT_EQ(rig.machine.text.RowBytes(23), c.row) << ToUtf8(c.text);
    EXPECT_EQ(rig.RowColours(23), c.colours) << ToUtf8(c.text);
    EXPECT_EQ(rig.machine.text.RowBytes(22), std::string(80, 'X'));
    EXPECT_EQ(rig.machine.text.RowBytes(24), std::string(80, 'X'));
    EXPECT_EQ(rig.console.TextColour(), c.colour);
  }
}

// Pixels are divided by the cell size and rounded up, with 1 as the lowest result: x 8 is still
// column 1 and x 9 is column 2, while y 200 gives 200 / 16 = 12.5, row 13.
TEST(WaitKeyOrClick, LeftPressGivesTheTextCellOfItsPixel) {
  struct {
    int x, y;
    int16_t column, row;
  } kCases[] = {
      {0, 0, 1, 1},       {639, 399, 80, 25}, {8, 16, 1, 1},   {9, 17, 2, 2},
      {7, 15, 1, 1},      {1, 1, 1, 1},       {16, 32, 2, 2},  {17, 33, 3, 3},
      {320, 200, 40, 13}, {0, 399, 1, 25},    {639, 0, 80, 1},
  };
  for (const auto& c : kCases) {
    Rig rig;
    rig.machine.pointer.PressLeft(c.x, c.y);
    std::string key;
    int16_t column = 0, row = 0;
    WaitKeyOrClick(rig.console, key, column, row);
    EXPECT_EQ(key, kLeftClickKey) << c.x << "," << c.y;
    EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
}

TEST(WaitKeyOrClick, RightPressWinsAndTheKeyOfTheSamePassIsLost) {
  Rig rig;
  rig.machine.keyboard.Push("a");
  rig.machine.pointer.PressRight();
  rig.machine.pointer.PressLeft(100, 100);
  std::string key;
  // Values no click here could give, to show that a right press leaves the position untouched.
  int16_t column = 99, row = 98;
  WaitKeyOrClick(rig.console, key, column, row);
  EXPECT_EQ(key, kRightClickKey);
  EXPECT_EQ(column, 99);
  EXPECT_EQ(row, 98);
  EXPECT_TRUE(rig.machine.keyboard.Empty());
  // The left press was not asked for in that pass: the next wait reports it.
  WaitKeyOrClick(rig.console, key, column, row);
  EXPECT_EQ(key, kLeftClickKey);
  // 100 / 8 = 12.5 rounds up to column 13, and 100 / 16 = 6.25 to row 7.
  EXPECT_EQ(column, 13);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(rig.frontEnd.idles, 0);
}

// One pass takes a single key from the queue, so the click costs the "a" but the "b" is still
// there for the next wait.
TEST(WaitKeyOrClick, LeftPressReplacesTheKeyOfTheSamePass) {
  Rig rig;
  rig.machine.keyboard.Push("a");
  rig.machine.keyboard.Push("b");
  rig.machine.pointer.PressLeft(0, 0);
  std::string key;
  int16_t column = 0, row = 0;
  WaitKeyOrClick(rig.console, key, column, row);
  EXPECT_EQ(key, kLeftClickKey);
  WaitKeyOrClick(rig.console, key, column, row);
  EXPECT_EQ(key, "b");
}

TEST(WaitKeyOrClick, KeysLeaveThePositionAloneAndWaitingIdles) {
  // Both runs must behave alike, since keys have to work without a pointing device.
  for (bool present : {true, false}) {
    Rig rig;
    rig.machine.pointer.SetPresent(present);
    rig.frontEnd.onIdle = [&] {
      if (rig.frontEnd.idles == 3) rig.machine.keyboard.Push(key::kDown);
    };
    std::string key;
    int16_t column = 5, row = 6;
    WaitKeyOrClick(rig.console, key, column, row);
    EXPECT_EQ(key, key::kDown);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(rig.frontEnd.idles, 3);
  }
}

// A found device is remembered in the flags and not looked for again; a missing one is looked for
// on every call, so it can still turn up later.
TEST(PointerPresent, CachesOnlyAFoundDevice) {
  Rig rig;
  rig.machine.pointer.SetPresent(false);
  EXPECT_FALSE(PointerPresent(rig.console, rig.flags));
  EXPECT_FALSE(rig.flags.detected);
  rig.machine.pointer.SetPresent(true);  // asked again: now found
  EXPECT_TRUE(PointerPresent(rig.console, rig.flags));
  rig.machine.pointer.SetPresent(false);  // cached: the driver is not asked
  EXPECT_TRUE(PointerPresent(rig.console, rig.flags));
}

TEST(PointerOperations, WithoutADeviceRaiseError68) {
  using Operation = void (*)(Console&, PointerFlags&);
  const Operation kOperations[] = {
      ResetPointer,
      HidePointer,
      ShowPointer,
      [](Console& c, PointerFlags& f) { SetPointerRange(c, f, 1, 1, 400, 640); },
  };
  // Each operation starts with fresh flags, so no earlier answer about the device can hide the
  // error.
  for (Operation op : kOperations) {
    Rig rig;
    rig.machine.pointer.SetPresent(false);
    EXPECT_EQ(test::ErrorOf([&] { op(rig.console, rig.flags); }), err::kDeviceUnavailable);
  }
}

// The flag records the last state asked for, and a repeated call returns without reaching the
// driver. The front end therefore hears of two changes after four calls.
TEST(PointerOperations, ShowAndHideAskTheDriverOnlyWhenTheStateChanges) {
  Rig rig;
  ShowPointer(rig.console, rig.flags);
  ShowPointer(rig.console, rig.flags);
  EXPECT_TRUE(rig.flags.visible);
  EXPECT_TRUE(rig.machine.pointer.Visible());
  EXPECT_EQ(rig.frontEnd.visibilityChanges, 1);
  HidePointer(rig.console, rig.flags);
  HidePointer(rig.console, rig.flags);
  EXPECT_FALSE(rig.flags.visible);
  EXPECT_FALSE(rig.machine.pointer.Visible());
  EXPECT_EQ(rig.frontEnd.visibilityChanges, 2);
}

TEST(InitPointer, ShowsTheDeviceConfinedToTheScreen) {
  Rig rig;
  bool present = false;
  InitPointer(rig.console, rig.flags, present);
  EXPECT_TRUE(present);
  EXPECT_TRUE(rig.flags.visible);
  EXPECT_TRUE(rig.machine.pointer.Visible());
  // Confined to x 1..640, y 1..400.
  rig.machine.pointer.PressLeft(-50, 1000);
  int x = 0, y = 0;
  EXPECT_EQ(rig.machine.pointer.TakeLeftPresses(x, y), 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 400);
}

TEST(InitPointer, WithoutADeviceDoesNothing) {
  Rig rig;
  rig.machine.pointer.SetPresent(false);
  // Starts as true to prove that the function writes the answer itself. A missing device is a
  // normal outcome here, not error 68 as in the single pointer calls.
  bool present = true;
  InitPointer(rig.console, rig.flags, present);
  EXPECT_FALSE(present);
  EXPECT_FALSE(rig.flags.visible);
  EXPECT_EQ(rig.frontEnd.visibilityChanges, 0);
}

// Clearing must not change the current text colour, so 4 is set beforehand and expected
// afterwards.
TEST(PrepareJobScreen, SelectsTheJobScreenAndClearsIt) {
  Rig rig;
  rig.console.SetTextColour(4);
  rig.console.MoveCursor(10, 5);
  rig.console.WriteText("TEXT");
  PrepareJobScreen(rig.console);
  EXPECT_EQ(rig.console.SelectedScreen(), ScreenVariant::kJob);
  EXPECT_EQ(rig.machine.text.RowBytes(10), std::string(80, ' '));
  EXPECT_EQ(rig.console.TextColour(), 4);
}

// The listing is written in colour 0 inside a window of one row. A pattern that matches nothing
// raises error 53 before window and colour are set back, so a caller that catches it has to
// restore both. C:\DXF without a wildcard passes because the directory itself is found.
TEST(CheckListing, ListsInvisiblyInItsRow) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "DXF" / "A.DXF", "0\r\nEOF\r\n");
  std::filesystem::create_directories(dir.path() / "EMPTY");
  struct {
    std::string pattern;
    int error;  // 0: passes
  } kCases[] = {
      {"C:\\DXF\\*.*", 0},      {"C:\\DXF", 0},        {"C:\\DXF\\*.DXF", 0},
      {"C:\\EMPTY\\*.DXF", 53}, {"C:\\NONE\\*.*", 53}, {"C:\\DXF\\*.TXT", 53},
  };
  for (const auto& c : kCases) {
    Rig rig;
    rig.machine.dos.MapDrive('C', dir.path());
    rig.console.SetTextColour(5);
    int error = 0;
    try {
      CheckListing(rig.console, c.pattern, 24);
    } catch (const ProgramError& e) {
      error = e.number;
    }
    EXPECT_EQ(error, c.error) << c.pattern;
    // Passed: the whole screen in white; failed: still inside the listing row.
    EXPECT_EQ(rig.machine.text.WindowTop(), c.error ? 24 : 1) << c.pattern;
    EXPECT_EQ(rig.machine.text.WindowBottom(), c.error ? 24 : 25) << c.pattern;
    EXPECT_EQ(rig.console.TextColour(), c.error ? 0 : 7) << c.pattern;
    for (int row = 1; row <= 25; ++row) {
      if (row == 24) continue;
      EXPECT_EQ(rig.machine.text.RowBytes(row), std::string(80, ' ')) << c.pattern << row;
    }
    for (int col = 1; col <= 80; ++col) {
      // The listing text may stay in the row as long as it cannot be seen: each cell is either
      // blank or in colour 0.
      const TextCell& cell = rig.machine.text.At(24, col);
      EXPECT_TRUE(cell.byte == ' ' || cell.colour == 0) << c.pattern << " column " << col;
    }
  }
}

// Sign and commas count towards the width. A value that does not fit is printed in full behind a %
// and is never cut: 99,999,999 fills ten columns exactly, and 100,000,000 needs eleven. The
// smallest 64-bit value is included because its positive counterpart does not fit in int64_t, so
// simply negating it would overflow.
TEST(FormatNumberField, RightAlignsGroupsAndMarksWhatDoesNotFit) {
  struct {
    int64_t value;
    int width;
    bool grouped;
    std::string text;
  } kCases[] = {
      {0, 3, false, "  0"},
      {5, 3, false, "  5"},
      {999, 3, false, "999"},
      {1000, 3, false, "%1000"},
      {-5, 3, false, " -5"},
      {-99, 3, false, "-99"},
      {-100, 3, false, "%-100"},
      {0, 10, true, "         0"},
      {999, 10, true, "       999"},
      {1000, 10, true, "     1,000"},
      {1234567, 10, true, " 1,234,567"},
      {99999999, 10, true, "99,999,999"},
      {100000000, 10, true, "%100,000,000"},
      {-1234567, 10, true, "-1,234,567"},
      {-12345678, 10, true, "%-12,345,678"},
      {123456, 7, true, "123,456"},
      {INT64_MIN, 3, false, "%-9223372036854775808"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FormatNumberField(c.value, c.width, c.grouped), c.text)
        << c.value << " width " << c.width << (c.grouped ? " grouped" : "");
  }
}

}  // namespace
}  // namespace mz
