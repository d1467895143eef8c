#include "printer_language/printer_codes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/support/printer_bytes.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Hex;

// Encoding then decoding gives back floor(value) wherever the 28 bits hold it: the edges of
// every width of both signs, fractions, and the floors up to 32 bits whose high bits are
// dropped.
TEST(LipsNumber, EncodedBytesDecodeToTheFloor) {
  const struct {
    double value;
    const char* hex;
    double back;
  } kCases[] = {
      {0, "30", 0},
      {-0.0, "30", 0},
      {1, "31", 1},
      {-1, "21", -1},
      {15, "3F", 15},  // one digit
      {-15, "2F", -15},
      {16, "41 30", 16},  // two digits
      {-16, "41 20", -16},
      {1023, "7F 3F", 1023},
      {-1023, "7F 2F", -1023},
      {1024, "41 40 30", 1024},  // three
      {65535, "7F 7F 3F", 65535},
      {-65535, "7F 7F 2F", -65535},
      {65536, "41 40 40 30", 65536},  // four
      {4194303, "7F 7F 7F 3F", 4194303},
      {4194304, "41 40 40 40 30", 4194304},  // five
      {268435455, "7F 7F 7F 7F 3F", 268435455},
      {-268435455, "7F 7F 7F 7F 2F", -268435455},
      {1000, "7E 38", 1000},
      {35000, "62 4B 38", 35000},
      {27500, "5A 76 3C", 27500},
      {0.5, "30", 0},
      {-0.5, "21", -1},
      {-2.5, "23", -3},
      {1e-300, "30", 0},
      {-1e-300, "21", -1},
      // Magnitudes keep their low 28 bits.
      {268435456, "30", 0},
      {268435457.5, "31", 1},
      {-268435456, "20", -0.0},
      {2147483647.9, "7F 7F 7F 7F 3F", 268435455},
      {-2147483647, "7F 7F 7F 7F 2F", -268435455},
  };
  for (const auto& c : kCases) {
    LipsDigits digits;
    ASSERT_TRUE(EncodeLipsNumber(c.value, digits)) << c.value;
    const std::string bytes = test::Lips(c.value);
    EXPECT_EQ(Hex(bytes), c.hex) << c.value;
    size_t pos = 0;
    double back = 12345;
    EXPECT_EQ(DecodeLipsNumber(bytes, pos, back), LipsRead::kOk) << c.value;
    EXPECT_EQ(back, c.back) << c.value;
    EXPECT_EQ(pos, bytes.size()) << c.value;
  }
}

// A floor beyond 32 bits, and NaN, have no LIPS number: the encoder says so and leaves the
// digits alone.
TEST(LipsNumber, FloorBeyond32BitsIsNotEncoded) {
  for (double v :
       {2147483648.0, -2147483648.0, -2147483648.5, -2147483649.0, 1e300,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    LipsDigits digits;
    ASSERT_TRUE(EncodeLipsNumber(1234, digits));
    EXPECT_FALSE(EncodeLipsNumber(v, digits)) << v;
    std::string kept;
    for (int k = digits.count; k >= 1; --k) kept.push_back(static_cast<char>(digits.digit[k]));
    EXPECT_EQ(Hex(kept), "41 4D 32") << v;
  }
}

TEST(LipsNumber, DecodeStopsAtWhatIsNoNumber) {
  const struct {
    std::string bytes;
    LipsRead read;
  } kCases[] = {
      {"", LipsRead::kShort},
      {"\x41", LipsRead::kShort},  // high digits, then the end
      {"\x7f\x7f\x7f\x7f", LipsRead::kShort},
      {"\x41\x41\x41\x41\x41\x30", LipsRead::kBad},  // five high digits
      {"\x1e", LipsRead::kBad},
      {"\x41\x1f", LipsRead::kBad},
      {"\x80", LipsRead::kBad},
  };
  for (const auto& c : kCases) {
    size_t pos = 0;
    double value = 7;
    EXPECT_EQ(DecodeLipsNumber(c.bytes, pos, value), c.read) << Hex(c.bytes);
    EXPECT_EQ(value, 7) << Hex(c.bytes);
  }
  // Numbers follow each other: each read starts where the last ended.
  const std::string two = test::Lips(-1000) + test::Lips(35000);
  size_t pos = 0;
  double a = 0, b = 0;
  ASSERT_EQ(DecodeLipsNumber(two, pos, a), LipsRead::kOk);
  ASSERT_EQ(DecodeLipsNumber(two, pos, b), LipsRead::kOk);
  EXPECT_EQ(a, -1000);
  EXPECT_EQ(b, 35000);
}

// The whole degrees one LIPS arc command draws of an arc, and the start it is sent with.
TEST(LipsArcPart, WholeDegreesAndTheStartInTheHalfTurns) {
  constexpr double kSlack = 1e-9;
  const struct {
    double first, last;
    bool empty;
    double start, sweep;
  } kCases[] = {
      {10.5, 100.2, false, 11, 89},       {0, 90, false, 0, 90},
      {-1e-10, 90 - 1e-10, false, 0, 90},  // within the slack of whole degrees
      {350, 370, false, -10, 20},         {180, 200, false, 180, 20},
      {180.5, 200, false, -179, 19},      {-180, -170, false, 180, 10},
      {-190, -100, false, 170, 90},       {540, 600, false, 180, 60},
      {-725.5, -700, false, -5, 25},      {10.2, 12, false, 11, 1},
      {10.2, 11.9, true, 11, 0},  // no whole degree to draw
      {10.2, 10.9, true, 11, -1},
  };
  for (const auto& c : kCases) {
    const LipsArcPart part = LipsArcPartOf(c.first, c.last, kSlack);
    EXPECT_EQ(part.Empty(), c.empty) << c.first << " to " << c.last;
    EXPECT_EQ(part.Start(), c.start) << c.first << " to " << c.last;
    EXPECT_EQ(part.Sweep(), c.sweep) << c.first << " to " << c.last;
  }
}

}  // namespace
}  // namespace mz
