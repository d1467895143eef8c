// The settings file MIZARO.SET of the current directory: the general NAME=VALUE reader and the
// loader that every job calls first to fill Settings, test the directories and validate.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "program/program.hpp"

namespace mz {

inline constexpr std::string_view kSettingsFileName = "MIZARO.SET";

// The message of a required setting missing or unknown, on the message line before the end.
inline constexpr std::string_view kSettingsMessage =
    "環境変数を確認して下さい。プログラムを終了します。";

// Entry lines taken from the settings file; reading stops at the next one.
inline constexpr int kMaxSettingsEntries = 100;

// On entry each key holds a wanted name in upper case; on return its value (trimmed, upper
// case), or the empty text when the file has no such entry. The first occurrence counts.
// A missing file is error 53.
void ReadSettingsFile(Dos& dos, std::vector<std::string>& keys);

// Whether LoadSettings tests the output directory as it tests the drawing directory: the jobs
// that write into it do.
enum class OutputDirectory : uint8_t { kNotTested, kTested };

// Fills program.settings from the file (created empty when missing), tests that the drawing
// directory (and the output directory when kTested) lists something, error 53 when not, and
// ends the program with the settings message when a required value is missing.
void LoadSettings(Program& program, OutputDirectory outputDirectory);

// Pieces of the reader, for its tests.
// Trims ASCII and full-width blanks at both ends and upper-cases ASCII and full-width letters,
// walking the text as Shift JIS characters.
std::string NormaliseSettingsText(std::string_view text);
// The pattern that lists a directory setting: "*.*" appended when it ends with "\" (the
// current directory's entries for the empty text), else the text itself.
std::string ListingPattern(std::string_view directory);
// A settings number rounded half to even into 16 bits; error 6 outside -32768..32767.
int16_t SettingsNumber(std::string_view text);

}  // namespace mz
