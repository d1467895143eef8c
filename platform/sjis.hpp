// Shift JIS byte classification, shared by every layer that walks texts.
#pragma once
#include <cstdint>

namespace mz {

// Lead byte of a Shift JIS double-byte character: 81h-9Fh or E0h-FCh.
inline constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace mz
