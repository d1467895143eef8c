// How the printer service's status words are judged: a byte is refused when
// floor(s / 510) is odd and positive; the printer is usable when floor(s / 255) is not even
// (s the word as a signed 16-bit number, divisions in single precision).
#pragma once
#include <cmath>
#include <cstdint>

namespace mz {

inline int StatusRemainder(uint16_t word, float divisor) {
  const auto s = static_cast<int16_t>(word);
  const float q = std::floor(static_cast<float>(s) / divisor);
  return static_cast<int>(q) % 2;
}

inline bool ByteTaken(uint16_t status) { return StatusRemainder(status, 510.0f) != 1; }
inline bool PrinterUsable(uint16_t status) { return StatusRemainder(status, 255.0f) != 0; }

}  // namespace mz
