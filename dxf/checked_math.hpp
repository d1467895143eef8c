// Checked arithmetic of the jobs: quotients (division by zero is error 11), results that must
// stay finite (overflow is error 6), conversions into 16 and 32 bits that raise error 6 beyond
// the type; with the machine's error 6 and single-precision hand-over (platform/overflow.hpp).
#pragma once
#include <cmath>
#include <cstdint>

#include "platform/overflow.hpp"

namespace mz {

// Throws error 11 (kept out of line, as ThrowOverflow: the checks below run for every
// coordinate).
[[noreturn]] void ThrowDivisionByZero();

// value itself; error 6 when it is infinite or NaN (an overflow earlier in the computation).
inline double Finite(double value) {
  if (!std::isfinite(value)) ThrowOverflow();
  return value;
}
// a / b: error 11 when b is 0, error 6 when the quotient is not finite.
inline double Quotient(double a, double b) {
  if (b == 0.0) ThrowDivisionByZero();
  return Finite(a / b);
}
// Nearest integer, halves to the even one; error 6 when outside the type (or not finite).
int32_t RoundToInt32(double value);
int16_t RoundToInt16(double value);
// floor(value) in 16 bits; error 6 outside the type (or not finite).
int16_t FloorToInt16(double value);
// value in 32 bits; error 6 outside the type.
int32_t ToInt32(int64_t value);

}  // namespace mz
