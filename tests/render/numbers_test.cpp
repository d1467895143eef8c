#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "platform/errors.hpp"
#include "render/checked_math.hpp"
#include "render/render.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::ErrorOf;

TEST(LayerColour, NumberOfTheNameModSevenPlusOne) {
  const struct {
    const char* layer;
    int colour;
  } kCases[] = {
      {"0", 1},
      {"1", 2},
      {"5", 6},
      {"6", 7},
      {"7", 1},
      {"12", 6},
      {"10", 4},
      {"WALL", 1},
      {"", 1},
      {"2.5", 3},
      {"3.5", 5},
      {"-3", -2},
      {"-2", -1},
      {"3WALL", 4},
      {" 4", 5},
      {"2147483647", 2},
      {"-2147483648", -1},
      {"-2147483648.5", -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(LayerColour(c.layer), c.colour) << c.layer;
}

TEST(LayerColour, BeyondThirtyTwoBitsIsOverflow) {
  for (const char* layer : {"2147483648", "2147483647.5", "-2147483649", "1E300"}) {
    EXPECT_EQ(ErrorOf([&] { LayerColour(layer); }), err::kOverflow) << layer;
  }
}

TEST(LineStyleOf, FirstEqualNameElseUnchanged) {
  LineTypeTable table;
  table.count = 3;
  table.entry[1] = {"DASHED", static_cast<int16_t>(0xFFE0)};
  table.entry[2] = {"CENTER", static_cast<int16_t>(0xFFEE)};
  table.entry[3] = {"DASHED", 0x1234};
  table.entry[4] = {"HIDDEN", 0x0F0F};  // beyond count
  const struct {
    const char* name;
    int16_t before;
    int16_t after;
  } kCases[] = {
      {"", 0, -1},
      {"DASHED", 0, static_cast<int16_t>(0xFFE0)},
      {"CENTER", 7, static_cast<int16_t>(0xFFEE)},
      {"dashed", 0, 0},  // case-sensitive
      {"HIDDEN", 5, 5},
      {"CONTINUOUS", 0, 0},
  };
  for (const auto& c : kCases) {
    int16_t style = c.before;
    LineStyleOf(table, c.name, style);
    EXPECT_EQ(style, c.after) << c.name;
  }
}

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
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  for (double v : {32767.5, -32768.6, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorOf([&] { RoundToInt16(v); }), err::kOverflow) << v;
  }
}

TEST(CheckedMath, QuotientAndSinglePrecision) {
  EXPECT_EQ(Quotient(1, 4), 0.25);
  EXPECT_EQ(ErrorOf([] { Quotient(1, 0); }), err::kDivisionByZero);
  EXPECT_EQ(ErrorOf([] { Quotient(0, -0.0); }), err::kDivisionByZero);
  EXPECT_EQ(ErrorOf([] { Quotient(1e300, 1e-300); }), err::kOverflow);
  EXPECT_EQ(ToSingle(FLT_MAX), FLT_MAX);
  EXPECT_EQ(ToSingle(-FLT_MAX), -FLT_MAX);
  EXPECT_EQ(ToSingle(0.1), 0.1f);
  for (double v : {1e39, -3.5e38, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorOf([&] { ToSingle(v); }), err::kOverflow) << v;
  }
}

}  // namespace
}  // namespace mz
