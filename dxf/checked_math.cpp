/*
 * Narrows doubles and 64-bit integers by checking the range before the cast, because casting an
 * out-of-range double to an integer is undefined.
 */
#include "dxf/checked_math.hpp"

#include <cmath>
#include <cstdint>

#include "platform/errors.hpp"

namespace mz {

namespace {

// Round half to even without depending on the floating-point environment.
double RoundHalfEven(double value) {
  double lower = std::floor(value);
  double fraction = value - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  // An odd negative leaves -1.0, still nonzero, so -2.5 (lower -3) gives -2 and 2.5 gives 2.
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

}  // namespace

void ThrowDivisionByZero() { throw ProgramError{err::kDivisionByZero}; }

int32_t RoundToInt32(double value) {
  if (!std::isfinite(value)) ThrowOverflow();
  double r = RoundHalfEven(value);
  if (r < -2147483648.0 || r > 2147483647.0) ThrowOverflow();
  return static_cast<int32_t>(r);
}

int16_t RoundToInt16(double value) {
  if (!std::isfinite(value)) ThrowOverflow();
  double r = RoundHalfEven(value);
  // Tested after rounding: 32767.4 passes, while 32767.5 becomes 32768 and throws.
  if (r < -32768.0 || r > 32767.0) ThrowOverflow();
  return static_cast<int16_t>(r);
}

int16_t FloorToInt16(double value) {
  const double f = std::floor(value);
  // Negated so that NaN, which fails both comparisons, throws too.
  if (!(f >= -32768.0 && f <= 32767.0)) ThrowOverflow();
  return static_cast<int16_t>(f);
}

int32_t ToInt32(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) ThrowOverflow();
  return static_cast<int32_t>(value);
}

}  // namespace mz
