// Shift JIS byte classification, shared by every layer that walks texts: lead bytes, the length
// of the character at a byte, and the full-width blank.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mz {

// Lead byte of a Shift JIS double-byte character: 81h-9Fh or E0h-FCh.
inline constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Byte length of the character at text[i]: 2 for a lead byte with a byte after it, else 1.
inline constexpr size_t CharLength(std::string_view text, size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// The full-width blank 81h 40h: a blank wherever it is a character of its own (81h a lead byte,
// so 40h after it is no character of its own).
inline constexpr unsigned char kWideBlankLead = 0x81;
inline constexpr unsigned char kWideBlankTrail = 0x40;
inline constexpr bool IsWideBlank(unsigned char lead, unsigned char trail) {
  return lead == kWideBlankLead && trail == kWideBlankTrail;
}

}  // namespace mz
