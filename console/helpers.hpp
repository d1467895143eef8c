// Small services every screen uses: the message line (row 23, columns 2-71), the wait for a
// key or a click, and the pointing device (detection, reset, visibility, confinement).
// Pointer operations without a device raise error 68.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/pointer_flags.hpp"

namespace mz {

inline const std::string kLeftClickKey = "\x0c";   // character 12
inline const std::string kRightClickKey = "\x1a";  // character 26

// The row of the message line.
inline constexpr int kMessageRow = 23;

// Writes text on the message line in colour, blank-padded to 70 bytes; the colour stays set.
void ShowMessageLine(Console& console, int colour, std::string_view text);

// Waits for a key or a button press. A right press gives character 26 (a key read in the same
// pass is lost); a left press gives character 12 and sets column and row to its text cell.
void WaitKeyOrClick(Console& console, std::string& key, int16_t& column, int16_t& row);

bool PointerPresent(Console& console, PointerFlags& flags);
void ResetPointer(Console& console, PointerFlags& flags);
void HidePointer(Console& console, PointerFlags& flags);
void ShowPointer(Console& console, PointerFlags& flags);
void SetPointerRange(Console& console, PointerFlags& flags, int16_t top, int16_t left,
                     int16_t bottom, int16_t right);
void InitPointer(Console& console, PointerFlags& flags, bool& present);

// The directory test of the settings and the file selector: lists the names matching pattern
// (files and directories) inside a text window of the one row `row` in colour 0, so nothing is
// visible (and the row ends blank: only the first name is written); nothing matching is error 53,
// raised inside that window (the error handler restores the screen). Afterwards the whole screen
// and colour 7.
void CheckListing(Console& console, std::string_view pattern, int row);

// First step of every job: the job variant of the screen, then a cleared screen.
void PrepareJobScreen(Console& console);

// A whole number in a fixed-width field, as the program's number formats write it: right-
// aligned with leading blanks ("###" is width 3); grouped inserts a comma between groups of
// three digits and the commas count in the width ("##,###,###" is width 10, grouped). A number
// that does not fit is written whole with "%" in front of it.
std::string FormatNumberField(int64_t value, int width, bool grouped);
// FormatNumberField into `out` (room for kNumberFieldCapacity bytes), for a width up to that:
// the number of bytes written. For the progress figures, which write one at every change.
inline constexpr size_t kNumberFieldCapacity = 32;
size_t WriteNumberField(int64_t value, int width, bool grouped, char* out);

}  // namespace mz
