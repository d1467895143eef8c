/*
 * Looks up the text for an error number and puts it on the screen between blank lines, with a key
 * request below it. HandleError gets the text from ErrorMessage, then works out a start row from
 * where the cursor stood. It leaves in one of two ways: a plain return, or a ProgramEnd exception
 * on ESC.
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

struct ErrorText {
  int number = 0;
  std::string_view message;
};

constexpr ErrorText kErrorMessages[] = {
    {5, "引数が許される範囲ではない"},
    {6, "計算結果がオーバーフローした"},
    {7, "メモリーが足りません"},
    {9, "配列の添字が許される範囲にない"},
    {11, "０で除算しました"},
    {14, "文字領域が足りません"},
    {24, "デバイス応答がない"},
    {25, "デバイスが異常です"},
    {27, "用紙がありません"},
    {52, "ファイル名・番号が不適当です"},
    {53, "ファイルが見つかりません"},
    {54, "ファイルモードが不適当です"},
    {55, "既にOPENされています"},
    {57, "I/Oデバイスに異常があります"},
    {58, "既にファイルが存在します"},
    {61, "データディスクが一杯です"},
    {62, "ファイルの終わりに達しました"},
    {64, "ファイル名が不適当です"},
    {67, "ファイルが多すぎます"},
    {68, "デバイスに準備が出来ていません"},
    {70, "データディスクが書き込み禁止です"},
    {71, "データディスクが準備されていません"},
    {72, "ディスクが異常です"},
    {74, "ディスク間での名前の変更は出来ない"},
    {75, "データのディレクトリー名が不適当です"},
    {76, "データのディレクトリーが見つかりません"},
};

constexpr std::string_view kOtherError = "その他のエラー発生";
constexpr std::string_view kPressAKey = "何かキーを押して下さい。";

// The lowest row at which the five lines and the line end after them fit on the screen.
constexpr int kLowestFrameRow = TextScreen::kRows - 5;

}  // namespace

std::string_view ErrorMessage(int number) {
  // The first match wins and the whole table is searched, so the entries need not be sorted.
  for (const ErrorText& e : kErrorMessages) {
    if (e.number == number) return e.message;
  }
  return kOtherError;
}

void HandleError(Console& console, int number) {
  std::string_view message = ErrorMessage(number);
  const TextScreen& text = console.machine().text;
  // The row is taken before the window is reset, so the frame follows the output of the failed
  // step. With the cursor at row 22, column 5, row becomes 23 and is then limited to 20.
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

  // Guarded calls this outside its try block, so ProgramEnd goes straight through to main.
  if (console.WaitKey() == key::kEsc) throw ProgramEnd{0};
}

}  // namespace mz
