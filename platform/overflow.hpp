// Error 6, overflow, as the machine raises it: thrown out of line (the checks of every
// coordinate stay small), and the single-precision hand-over that raises it, a double stored
// where a float is taken (the plane's coordinates, the values the old program kept in single).
#pragma once
#include <cfloat>
#include <cmath>

namespace mz {

// Throws error 6.
[[noreturn]] void ThrowOverflow();

// The value in single precision; error 6 beyond the float range (and for NaN, which only an
// overflow before can produce).
inline float ToSingle(double value) {
  if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) ThrowOverflow();
  return static_cast<float>(value);
}

}  // namespace mz
