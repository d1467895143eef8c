// The checked arithmetic of the jobs: roundings, floors and narrowings within their types,
// quotients and the single-precision hand-over.
#include "dxf/checked_math.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>

#include "platform/errors.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::ErrorOf;

// A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 0.49999999999999994 is the
// double just below 0.5: adding 0.5 and flooring would round that sum up to 1 instead of 0.
TEST(CheckedMath, RoundingHalfToEven) {
  const struct {
    double value;
    int32_t expected;
  } kCases[] = {{2.5, 2},
                {3.5, 4},
                {-2.5, -2},
                {-3.5, -4},
                {0.49999999999999994, 0},
                {1.5000000001, 2},
                {-0.5, 0},
                {2147483646.5, 2147483646}};
  for (const auto& c : kCases) EXPECT_EQ(RoundToInt32(c.value), c.expected) << c.value;
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  // The range is checked on the rounded result: -32768.5 ties to the even -32768 and fits, while
  // 32767.5 below ties to 32768 and is error kOverflow.
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  for (double v : {32767.5, -32768.6, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorOf([&] { RoundToInt16(v); }), err::kOverflow) << v;
  }
}

TEST(CheckedMath, FloorAndNarrowingWithinTheType) {
  const struct {
    double value;
    int16_t expected;
  } kFloors[] = {{2.9, 2}, {-2.1, -3}, {32767.9, 32767}, {-32768.0, -32768}, {-0.0, 0}};
  for (const auto& c : kFloors) EXPECT_EQ(FloorToInt16(c.value), c.expected) << c.value;
  // Flooring makes the limits lopsided: 32767.9 above still fits, but -32768.5 floors to -32769.
  for (double v : {32768.0, -32768.5, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorOf([&] { FloorToInt16(v); }), err::kOverflow) << v;
  }
  EXPECT_EQ(ToInt32(INT32_MAX), INT32_MAX);
  EXPECT_EQ(ToInt32(INT32_MIN), INT32_MIN);
  // Widened to 64 bits before the step past the limit, since the sum in int would itself overflow.
  for (int64_t v : {int64_t{INT32_MAX} + 1, int64_t{INT32_MIN} - 1, INT64_MAX}) {
    EXPECT_EQ(ErrorOf([&] { ToInt32(v); }), err::kOverflow) << v;
  }
}

TEST(CheckedMath, QuotientAndSinglePrecision) {
  EXPECT_EQ(Quotient(1, 4), 0.25);
  EXPECT_EQ(ErrorOf([] { Quotient(1, 0); }), err::kDivisionByZero);
  // Negative zero compares equal to zero, and 0 / 0 reports the divisor rather than yielding a
  // NaN.
  EXPECT_EQ(ErrorOf([] { Quotient(0, -0.0); }), err::kDivisionByZero);
  // The quotient would be 1e600, beyond the largest double of about 1.8e308.
  EXPECT_EQ(ErrorOf([] { Quotient(1e300, 1e-300); }), err::kOverflow);
  EXPECT_EQ(ToSingle(FLT_MAX), FLT_MAX);
  EXPECT_EQ(ToSingle(-FLT_MAX), -FLT_MAX);
  EXPECT_EQ(ToSingle(0.1), 0.1f);
  // FLT_MAX is about 3.4028e38, so -3.5e38 lies just outside.
  for (double v : {1e39, -3.5e38, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorOf([&] { ToSingle(v); }), err::kOverflow) << v;
  }
}

}  // namespace
}  // namespace mz
