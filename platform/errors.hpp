// Failures and the end of the program, as exceptions.
// An operation that fails throws ProgramError with the error number of the program's error
// table; only the main loop catches it. "The program ends" anywhere is ProgramEnd, caught in main.
#pragma once

namespace mz {

struct ProgramError {
  int number = 0;
};

// Numbers used across the layers (the table of messages lives in app/).
namespace err {
inline constexpr int kInvalidArgument = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kIndexOutOfRange = 9;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kOutOfTextStorage = 14;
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

// The program ends: all files are closed and control returns to the host.
// exitCode 0 is a normal end; the headless front end uses 3 for a used-up key script.
struct ProgramEnd {
  int exitCode = 0;
};

}  // namespace mz
