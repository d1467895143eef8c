// The text colours the program writes in (SetTextColour, ShowMessageLine): numbers of the
// screen, 0 to 31, the colour in bits 0-2, + 8 reverse video, + 16 blinking. Standard library
// only.
#pragma once

namespace mz::colour {

inline constexpr int kBlack = 0;  // invisible on the black screen
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kWhite = 7;
inline constexpr int kRedReverse = kRed + 8;
inline constexpr int kWhiteReverse = kWhite + 8;
inline constexpr int kBlinkingGreen = kGreen + 16;

// The message line's colours by what it says.
inline constexpr int kRequest = kGreen;          // requests and final notes
inline constexpr int kWorking = kBlinkingGreen;  // work in progress
inline constexpr int kError = kRed;              // errors
inline constexpr int kCleared = kWhite;          // the empty text that clears the line

}  // namespace mz::colour
