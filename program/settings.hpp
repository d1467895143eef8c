// The settings file MIZARO.SET of the current directory: the general NAME=VALUE reader and the
// loader that every job calls first to fill Settings, test the directories and validate.
#pragma once
#include <cstdint>
#include <optional>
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
// ends the program with the settings message when a required value is missing or a value is
// unknown; what was wrong goes to program.settingsFault and, naming the folder and the sample
// settings file, to the machine's notes for standard error.
void LoadSettings(Program& program, OutputDirectory outputDirectory);

// Where the commented sample settings file stands for this program: below the prefix of the
// installation it belongs to (PREFIX/share/doc/mizaro/MIZARO.SET), or the build folder's copy
// at the same place below it; empty when neither is there.
std::string SampleSettingsPath();

// The values of the placement's keys (trimmed and upper-cased, as the reader gives them), each
// nullopt for a value the key does not take; the words of what each takes, for the messages.
// PLACE: CORNER (the old plot transform's place) or CENTRE (CENTER).
std::optional<Placement> PlacementOf(std::string_view value);
inline constexpr std::string_view kPlaceValues = "CORNER or CENTRE";
// SCALE: N:M, N mm of paper for M drawing units (taken as millimetres), as drawing units per
// paper unit; FIT (0): fitted to the paper.
std::optional<double> FixedScaleOf(std::string_view value);
inline constexpr std::string_view kScaleValues = "N:M (paper to drawing, such as 1:100) or FIT";
// MARGIN: millimetres, as paper units.
std::optional<int32_t> MarginOf(std::string_view value);
inline constexpr std::string_view kMarginValues = "a number of millimetres";
// SHEET: A3, A4, B4, B5 (PAPER's plot areas), the same with P for portrait (A4P: the area
// turned), or WxH in millimetres (297X210), a sheet whose plot area is W/1.1 x H/1.1 (the
// virtual plotter draws that area on a sheet of W x H).
struct PlotArea {
  int32_t width = 0, height = 0;  // paper units
};
std::optional<PlotArea> SheetOf(std::string_view value);
inline constexpr std::string_view kSheetValues =
    "A3, A4, B4 or B5, P after it for portrait, or WxH in mm";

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
