// Checked arithmetic of the drawing code: quotients (division by zero is error 11), results
// that must stay finite (overflow is error 6), roundings half to even into 16 and 32 bits, and
// the single-precision hand-over to the graphics plane.
#pragma once
#include <cstdint>

namespace mz {

// a / b: error 11 when b is 0, error 6 when the quotient is not finite.
double Quotient(double a, double b);
// value itself; error 6 when it is infinite or NaN (an overflow earlier in the computation).
double Finite(double value);
// Nearest integer, halves to the even one; error 6 when outside the type (or not finite).
int32_t RoundToInt32(double value);
int16_t RoundToInt16(double value);
// The value in single precision; error 6 beyond the float range (and for NaN, which only an
// overflow before can produce).
float ToSingle(double value);

}  // namespace mz
