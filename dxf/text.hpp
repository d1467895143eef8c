// Texts and numbers of the drawing format: Shift JIS trimming, the numeric reading of a text,
// and the texts in which the program writes numbers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sjis.hpp"

namespace mz {

// Removes ASCII blanks and full-width blanks (81h 40h, only where it is a character of its
// own, walking the text as Shift JIS from its first byte) at both ends, in place.
void TrimBlanks(std::string& text);
std::string_view TrimmedView(std::string_view text);
// False when neither end of text can hold a blank (each blank begins with 20h or 81h and ends
// with 20h or 40h): such a text is its own trimmed form.
inline bool MayHaveBlankEnds(std::string_view text) {
  if (text.empty()) return false;
  const auto first = static_cast<unsigned char>(text.front());
  const auto last = static_cast<unsigned char>(text.back());
  return first == ' ' || first == kWideBlankLead || last == ' ' || last == kWideBlankTrail;
}

// The longest leading decimal number of text (blanks in front skipped; sign, digits, point,
// fraction, exponent E/D/e/d), 0 when there is none. A value beyond the double range: error 6.
double DxfNumber(std::string_view text);
// DxfNumber without its error: false (value untouched) when the number is beyond the double
// range.
bool DxfNumberWithin(std::string_view text, double& value);
// DxfNumber by its general reading alone, the one every shape of number takes. DxfNumber reads
// the usual shapes a shorter way that must agree with it (a test compares the two).
double DxfNumberGeneral(std::string_view text);

// The program's number text: precision 16 for a double, 7 for a single-precision value.
// " 420", "-12.5", " .5", " 1D+16", " 1E-08". 0 gives " 0".
std::string NumberText(double value, int precision);
// NumberText by the value's exact decimal expansion alone. NumberText writes integral values of
// at most `precision` digits a shorter way that must agree with it (a test compares the two).
std::string NumberTextExact(double value, int precision);
// NumberText(value, 16) without its leading blank.
std::string DecimalText(double value);
// The longest text NumberText gives, and NumberText and DecimalText written into a buffer of
// that size instead: the number of bytes written.
inline constexpr size_t kNumberTextCapacity = 64;
size_t WriteNumberText(double value, int precision, char* out);
size_t WriteDecimalText(double value, char* out);

}  // namespace mz
