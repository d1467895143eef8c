// The layer colours and line styles of the renderers.
#include <gtest/gtest.h>

#include <string>

#include "platform/errors.hpp"
#include "render/render.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::ErrorOf;

// The number is rounded half to even before the remainder is taken: 2.5 becomes 2 and gives 3,
// while 3.5 becomes 4 and gives 5. The remainder keeps its sign, so -3 gives -3 + 1 = -2. A name
// without a leading number counts as 0.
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

// The range is checked after rounding: 2147483647.5 rounds up to 2147483648 and fails, whereas
// -2147483648.5 rounds to the even -2147483648 and still passes above.
TEST(LayerColour, BeyondThirtyTwoBitsIsOverflow) {
  for (const char* layer : {"2147483648", "2147483647.5", "-2147483649", "1E300"}) {
    EXPECT_EQ(ErrorOf([&] { LayerColour(layer); }), err::kOverflow) << layer;
  }
}

// Entries count from 1, and the earlier DASHED wins. An unknown name keeps the caller's style,
// while an empty one sets -1, all sixteen bits on.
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

}  // namespace
}  // namespace mz
