/*
 * Turns an error number into a message on the screen. The table's text, or a general one when the
 * lookup finds nothing, goes between two blank lines in red, and the key read afterwards decides
 * whether the call returns or leaves by an exception.
 */
#include "app/error_handler.hpp"

#include <algorithm>
#include <string>

#include "console/text_colours.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "platform/screen.hpp"

namespace mz {

namespace {

constexpr std::string_view kOtherError = "その他のエラー発生";
constexpr std::string_view kPressAKey = "何かキーを押して下さい。";

// The lowest row at which the five lines and the line end after them fit on the screen.
constexpr int kLowestFrameRow = TextScreen::kRows - 5;

}  // namespace

std::string_view ErrorMessage(int number) {
  const ErrorText* e = FindError(number);
  return e != nullptr ? e->message : kOtherError;
}

void HandleError(Console& console, int number) {
  std::string_view message = ErrorMessage(number);
  const TextScreen& text = console.machine().text;
  // A half-written line is left alone: with the cursor at row 7, column 12, the frame starts at
  // row 8, at column 1 on row 7 itself.
  int row = text.CursorRow() + (text.CursorColumn() > 1 ? 1 : 0);
  console.ResetTextWindow();
  console.MoveCursor(std::min(row, kLowestFrameRow), 1);

  const std::string blanks(60, ' ');
  console.SetTextColour(colour::kRed);
  console.WriteLine(blanks);
  console.WriteLine(' ' + std::string(message) + "。" + std::string(10, ' '));
  console.WriteLine(blanks);
  console.SetTextColour(colour::kWhite);
  console.WriteLine(kPressAKey);
  console.WriteLine(blanks);

  if (console.WaitKey() == key::kEsc) throw ProgramEnd{0};
}

}  // namespace mz
