// Failures and the end of the program, as exceptions, and the program's one error table.
// An operation that fails throws ProgramError with an error number of the table; only the main
// loop catches it. "The program ends" anywhere is ProgramEnd, caught in main.
#pragma once
#include <string_view>

namespace mz {

struct ProgramError {
  int number = 0;
  int hostErrno = 0;  // the host's errno behind it, where the host refused (0: none)
};

// The error numbers, each with its row in kErrorTable.
namespace err {
inline constexpr int kInvalidArgument = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kIndexOutOfRange = 9;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kOutOfTextStorage = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIo = 57;
inline constexpr int kFileExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kWriteProtected = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMedia = 72;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// A row of the error table: the number, the message the error handler shows (Shift JIS) and
// the English gloss mizaro-batch prints beside it.
struct ErrorText {
  int number = 0;
  std::string_view message;
  std::string_view gloss;
};

inline constexpr ErrorText kErrorTable[] = {
    {err::kInvalidArgument, "引数が許される範囲ではない",
     "invalid argument: a value outside the range an operation accepts"},
    {err::kOverflow, "計算結果がオーバーフローした", "overflow: a result too large for its type"},
    {err::kOutOfMemory, "メモリーが足りません", "out of memory"},
    {err::kIndexOutOfRange, "配列の添字が許される範囲にない",
     "index outside the bounds of an array"},
    {err::kDivisionByZero, "０で除算しました", "division by zero"},
    {err::kOutOfTextStorage, "文字領域が足りません",
     "out of text storage (a line longer than 1 MiB)"},
    {err::kDeviceTimeout, "デバイス応答がない", "the device did not answer in time"},
    {err::kDeviceFault, "デバイスが異常です", "device fault"},
    {err::kOutOfPaper, "用紙がありません", "the printer is out of paper"},
    {err::kBadFileNameOrNumber, "ファイル名・番号が不適当です", "bad file name or file number"},
    {err::kFileNotFound, "ファイルが見つかりません", "file not found"},
    {err::kBadFileMode, "ファイルモードが不適当です",
     "file opened in the wrong mode for the operation"},
    {err::kFileAlreadyOpen, "既にOPENされています",
     "file already open (a file the job reads is not written)"},
    {err::kDeviceIo, "I/Oデバイスに異常があります", "device input/output error"},
    {err::kFileExists, "既にファイルが存在します", "the file exists already"},
    {err::kDiskFull, "データディスクが一杯です", "disk full"},
    {err::kInputPastEnd, "ファイルの終わりに達しました", "read past the end of the file"},
    {err::kBadFileName, "ファイル名が不適当です", "bad file name"},
    {err::kTooManyFiles, "ファイルが多すぎます", "too many files open"},
    {err::kDeviceUnavailable, "デバイスに準備が出来ていません", "device unavailable"},
    {err::kWriteProtected, "データディスクが書き込み禁止です",
     "disk write-protected, or access denied"},
    {err::kDiskNotReady, "データディスクが準備されていません", "disk not ready"},
    {err::kDiskMedia, "ディスクが異常です", "disk media error"},
    {err::kRenameAcrossDisks, "ディスク間での名前の変更は出来ない", "rename across disks"},
    {err::kPathAccess, "データのディレクトリー名が不適当です", "path or file access error"},
    {err::kPathNotFound, "データのディレクトリーが見つかりません", "path not found"},
};

// One row a number, in ascending order.
static_assert([] {
  int last = 0;
  for (const ErrorText& e : kErrorTable) {
    if (e.number <= last) return false;
    last = e.number;
  }
  return true;
}());

// The row of an error number, or nullptr for a number outside the table.
constexpr const ErrorText* FindError(int number) {
  for (const ErrorText& e : kErrorTable) {
    if (e.number == number) return &e;
  }
  return nullptr;
}

// The program ends: all files are closed and control returns to the host.
// exitCode 0 is a normal end; the headless front end uses 3 for a used-up key script.
struct ProgramEnd {
  int exitCode = 0;
};

}  // namespace mz
