/*
 * Checks the error handler on a simulated machine: the text chosen for an error number, the
 * five-line frame and where it lands, and the effect of the key that answers it. The screen test
 * compares raw rows with the image built by Frame; keys are queued before HandleError is called,
 * because it reads one before it returns or ends the program.
 */
#include "app/error_handler.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/errors.hpp"
#include "platform/exit_codes.hpp"
#include "platform/input.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::ToUtf8;

using test::NoWaitFrontEnd;

// Besides listed numbers, the cases try zero, a negative, a gap (15) and the number just past 76;
// all four must give the general message.
TEST(ErrorMessage, KnownAndUnknownNumbers) {
  struct {
    int number;
    std::string message;
  } kCases[] = {
      {5, "引数が許される範囲ではない"},
      {6, "計算結果がオーバーフローした"},
      {53, "ファイルが見つかりません"},
      {55, "既にOPENされています"},
      {57, "I/Oデバイスに異常があります"},
      {68, "デバイスに準備が出来ていません"},
      {76, "データのディレクトリーが見つかりません"},
      {0, "その他のエラー発生"},
      {15, "その他のエラー発生"},
      {77, "その他のエラー発生"},
      {-1, "その他のエラー発生"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ErrorMessage(c.number), c.message)
        << c.number << ": " << ToUtf8(ErrorMessage(c.number));
  }
}

// The five lines as they stand on the screen from their first row.
std::string Frame(const std::string& message) {
  // Sizes count bytes, which equal screen columns here, two to a full-width character. A 24-byte
  // message makes line2 37 long, leaving 43 dots. The message may not exceed 67 bytes, or the
  // subtraction wraps.
  std::string line2 = " " + message + "。" + std::string(10, ' ');
  const std::string kKey = "何かキーを押して下さい。";
  return std::string(60, ' ') + std::string(20, '.') + "\n" + line2 +
         std::string(80 - line2.size(), '.') + "\n" + std::string(60, ' ') + std::string(20, '.') +
         "\n" + kKey + std::string(80 - kKey.size(), '.') + "\n" + std::string(60, ' ') +
         std::string(20, '.') + "\n";
}

TEST(HandleError, FiveLinesWhereTheyCanBeReadInAWholeWindow) {
  struct {
    const char* name;
    int top, bottom;  // the window the failed job left
    int row, column;  // its cursor
    // The cursor's row if it stands in column 1, otherwise the next row, but at most 20 so that
    // five lines fit. Row 9, column 40 gives 10; row 23, column 72 would give 24 and is held at
    // 20.
    int frameRow;     // the first row of the frame
  } kCases[] = {
      {"whole screen, column 1", 1, 25, 5, 1, 5},  {"whole screen, in a row", 1, 25, 5, 30, 6},
      {"row 20 still fits", 1, 25, 20, 1, 20},     {"low on the screen", 1, 25, 23, 72, 20},
      {"listing row 24", 24, 24, 24, 1, 20},       {"report window", 1, 22, 12, 1, 12},
      {"printer prompt window", 5, 17, 9, 40, 10}, {"selector row 25", 25, 25, 25, 1, 20},
  };
  for (const auto& c : kCases) {
    Machine machine;
    NoWaitFrontEnd frontEnd;
    machine.frontEnd = &frontEnd;
    Console console(machine);
    console.SetTextColour(2);
    for (int row = 1; row <= 25; ++row) {
      console.MoveCursor(row, 1);
      // Dots on every row expose any cell the handler blanks or scrolls outside its frame. The
      // window is narrowed only afterwards, as the fill needs all 25 rows.
      console.WriteText(std::string(80, '.'));
    }
    console.SetTextWindow(c.top, c.bottom);
    console.MoveCursor(c.row, c.column);
    machine.keyboard.Push("a");
    HandleError(console, 53);

    std::string frame, expected;
    for (int row = 1; row <= 25; ++row) {
      std::string bytes = machine.text.RowBytes(row);
      if (row >= c.frameRow && row < c.frameRow + 5)
        frame += bytes + "\n";
      else
        EXPECT_EQ(bytes, std::string(80, '.')) << c.name << " row " << row;
    }
    EXPECT_EQ(ToUtf8(frame), ToUtf8(Frame("ファイルが見つかりません"))) << c.name;
    // Colours: red for the first three lines, white for the last two (where written).
    for (int i = 0; i < 5; ++i) {
      int expectedColour = i < 3 ? 4 : 7;
      EXPECT_EQ(machine.text.At(c.frameRow + i, 1).colour, expectedColour) << c.name << i;
      EXPECT_EQ(machine.text.At(c.frameRow + i, 20).colour, expectedColour) << c.name << i;
      // Column 61 lies past the 60 blanks and both texts, so it must keep the fill's colour 2.
      EXPECT_EQ(machine.text.At(c.frameRow + i, 61).colour, 2) << c.name << i;
    }
    EXPECT_EQ(machine.text.WindowTop(), 1) << c.name;
    EXPECT_EQ(machine.text.WindowBottom(), 25) << c.name;
  }
}

TEST(HandleError, EscEndsAnyOtherKeyResumes) {
  struct {
    std::string key;
    bool ends;
  } kCases[] = {
      {key::kEsc, true}, {key::kEnter, false}, {"x", false}, {key::kUp, false}, {" ", false},
  };
  for (const auto& c : kCases) {
    Machine machine;
    NoWaitFrontEnd frontEnd;
    machine.frontEnd = &frontEnd;
    Console console(machine);
    machine.keyboard.Push(c.key);
    bool ended = false;
    // Ending is signalled by an exception; for other keys HandleError simply returns.
    try {
      HandleError(console, 15);
    } catch (const ProgramEnd& e) {
      ended = true;
      EXPECT_EQ(e.exitCode, kExitNormal);
    }
    EXPECT_EQ(ended, c.ends) << test::Hex(c.key);
    // The answering key must be consumed, or the next screen would receive it.
    EXPECT_TRUE(machine.keyboard.Empty());
  }
}

}  // namespace
}  // namespace mz
