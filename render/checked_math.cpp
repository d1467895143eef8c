/*
 * Does the arithmetic of the drawing code so that a zero divisor, an overflow or a NaN ends in a
 * ProgramError instead of a bad coordinate.
 */
#include "render/checked_math.hpp"

#include <cfloat>
#include <cmath>

#include "platform/errors.hpp"

namespace mz {

namespace {

[[noreturn]] void Overflow() { throw ProgramError{err::kOverflow}; }

// Round half to even without depending on the floating-point environment.
double RoundHalfEven(double value) {
  double lower = std::floor(value);
  double fraction = value - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  // Exactly halfway the even neighbour wins: 2.5 gives 2, 3.5 gives 4 and -2.5 (lower -3) gives
  // -2.
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

}  // namespace

double Quotient(double a, double b) {
  if (b == 0.0) throw ProgramError{err::kDivisionByZero};
  return Finite(a / b);
}

double Finite(double value) {
  if (!std::isfinite(value)) Overflow();
  return value;
}

int32_t RoundToInt32(double value) {
  if (!std::isfinite(value)) Overflow();
  double r = RoundHalfEven(value);
  if (r < -2147483648.0 || r > 2147483647.0) Overflow();
  return static_cast<int32_t>(r);
}

int16_t RoundToInt16(double value) {
  if (!std::isfinite(value)) Overflow();
  double r = RoundHalfEven(value);
  // The range is tested after rounding: 32767.4 passes as 32767, 32767.5 rounds to 32768 and
  // fails.
  if (r < -32768.0 || r > 32767.0) Overflow();
  return static_cast<int16_t>(r);
}

float ToSingle(double value) {
  // NaN needs its own test because it compares false with FLT_MAX.
  if (std::isnan(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) Overflow();
  return static_cast<float>(value);
}

}  // namespace mz
