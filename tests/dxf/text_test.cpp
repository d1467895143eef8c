// Shift JIS trimming, the numeric reading of texts and the number texts.
#include "dxf/text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Hex;

TEST(TrimBlanks, RemovesAsciiAndWideBlanksOnlyWhereTheyAreCharacters) {
  struct {
    std::string in;
    std::string expected;
  } kCases[] = {
      {"", ""},
      {"LINE", "LINE"},
      {"  LINE  ", "LINE"},
      {"   ", ""},
      {"\x81\x40LINE", "LINE"},
      {"LINE\x81\x40", "LINE"},
      {"\x81\x40 \x81\x40LINE \x81\x40 ", "LINE"},
      {"\x81\x40\x81\x40", ""},
      {"\tLINE", "\tLINE"},  // a tab is no blank
      {"LINE\t ", "LINE\t"},
      {"A B", "A B"},  // blanks inside stay
      {"A\x81\x40"
       "B",
       "A\x81\x40"
       "B"},
      // 88 81 is a character whose second byte is 81h; the "@" after it is a character of its
      // own, not the second half of a wide blank.
      {"\x88\x81@", "\x88\x81@"},
      {"\x88\x81@ ", "\x88\x81@"},
      {"\x88\x81\x81\x40", "\x88\x81"},
      // 95 5C (a character ending in a backslash byte) followed by a wide blank.
      {"\x95\x5C\x81\x40", "\x95\x5C"},
      // 81 81 40: the first 81 is a lead byte, so 81 81 is a character and 40 is "@".
      {"\x81\x81\x40", "\x81\x81\x40"},
      {"X\x81", "X\x81"},  // a lead byte at the very end stays
  };
  for (const auto& c : kCases) {
    std::string text = c.in;
    TrimBlanks(text);
    EXPECT_EQ(Hex(text), Hex(c.expected)) << "input " << Hex(c.in);
    EXPECT_EQ(Hex(TrimmedView(c.in)), Hex(c.expected)) << "input " << Hex(c.in);
  }
}

TEST(DxfNumber, ReadsTheLongestLeadingNumber) {
  struct {
    std::string text;
    double expected;
  } kCases[] = {
      {"", 0},
      {"0", 0},
      {"  0", 0},
      {" 10", 10},
      {"1000", 1000},
      {"  1.5E3", 1500},
      {"1.5e3", 1500},
      {"1D2", 100},
      {"1d-2", 0.01},
      {"2.5D+1", 25},
      {"1e", 1},
      {"1e+", 1},
      {"1E-", 1},
      {"1Ex", 1},
      {"1D", 1},
      {"-.5", -0.5},
      {".5", 0.5},
      {"5.", 5},
      {"+3", 3},
      {"-12.5", -12.5},
      {"1 2", 1},
      {"1. 5", 1},
      {"- 5", 0},
      {"-", 0},
      {".", 0},
      {".e5", 0},
      {"abc", 0},
      {"\x81\x40"
       "7",
       7},
      {" \x81\x40 -7.25", -7.25},
      {"\t5", 0},
      {"12abc", 12},
      {"0.1", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.000000000000000000000000000001", 1e-30},
      {"1.7976931348623157E308", 1.7976931348623157e308},
      {"4.9406564584124654E-324", 4.9406564584124654e-324},
      {"1E-999", 0},
      {"-1E-999", 0},
      {"0E999", 0},
      {"nan", 0},
      {"inf", 0},
      {"1e0000000000000000000000005", 1e5},
      {"9007199254740993", 9007199254740992.0},  // ties to even, correctly rounded
      {"0.30000000000000004", 0.30000000000000004},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DxfNumber(c.text), c.expected) << "text \"" << c.text << "\"";
    EXPECT_EQ(DxfNumberGeneral(c.text), c.expected) << "text \"" << c.text << "\"";
  }
}

// The short reading of the usual shapes against the general one, bit for bit (the sign of a
// zero included), on texts of every length: digit runs shorter and longer than eight, blanks,
// signs, exponents and what may follow a number. Each text lies in a buffer of its own size,
// so a read past its end shows under the address sanitizer.
TEST(DxfNumber, TheShortReadingAgreesWithTheGeneralOne) {
  std::mt19937 random(3);
  const auto digits = [&](std::string& text, int most) {
    const int n = static_cast<int>(random() % (most + 1));
    for (int i = 0; i < n; ++i) {
      text += static_cast<char>('0' + (random() % 4 == 0 ? 9 : random() % 10));
    }
  };
  static const char* const kAfter[] = {"",         "",  "",     "E5",       "e-3", "D+2",
                                       "E",        "x", " 1",   ".",        "/",   ":",
                                       "\x81\x40", "0", "\xba", "\xff\x31", "\x7f"};
  for (int round = 0; round < 300000; ++round) {
    std::string text;
    if (random() % 8 == 0) text += random() % 2 ? " " : "\x81\x40";
    if (random() % 3 == 0) text += random() % 2 ? "-" : "+";
    digits(text, random() % 4 == 0 ? 24 : 9);
    if (random() % 2 == 0) {
      text += '.';
      digits(text, random() % 4 == 0 ? 24 : 9);
    }
    text += kAfter[random() % std::size(kAfter)];
    const std::unique_ptr<char[]> own(new char[text.size()]);
    std::memcpy(own.get(), text.data(), text.size());
    const std::string_view view(own.get(), text.size());
    double fast = 0.0, general = 0.0;
    int fastError = 0, generalError = 0;
    try {
      fast = DxfNumber(view);
    } catch (const ProgramError& e) {
      fastError = e.number;
    }
    try {
      general = DxfNumberGeneral(view);
    } catch (const ProgramError& e) {
      generalError = e.number;
    }
    ASSERT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(general)) << text;
    ASSERT_EQ(fastError, generalError) << text;
  }
}

// The integer texts and the fractions of at most 120 bits (and DecimalText's) against the
// exact expansion by conversion, for every precision: integral
// values around each power of ten and of two (the short path's bounds), both signs, and values just
// off an integer, which take the exact path.
TEST(NumberText, TheShortWaysAgreeWithTheExactExpansion) {
  std::mt19937_64 random(9);
  std::vector<double> values = {1.0,
                                9.0,
                                10.0,
                                0x1p53,
                                0x1p53 + 2,
                                0x1p63,
                                0x1p64,
                                1e300,
                                0.1,
                                0.05,
                                1.0 / 3,
                                9.5,
                                0.999999999999999889,
                                99999.99999999999,
                                123456.789012,
                                0x1p-67,
                                0x1p-68,
                                0x1.fffffffffffffp-68,
                                0x1p52 + 0.5};
  for (int p = 0; p <= 22; ++p) {
    const double ten = std::pow(10.0, p);
    for (double d : {-2.0, -1.0, 0.0, 1.0, 2.0}) values.push_back(ten + d);
  }
  for (int b = 0; b <= 70; ++b) {
    const double two = std::ldexp(1.0, b);
    for (double d : {-1.0, 0.0, 1.0}) values.push_back(two + d);
  }
  for (int i = 0; i < 5000; ++i) {
    const double v = std::floor(
        std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60)));
    values.push_back(v);
    values.push_back(std::nextafter(v, 1e300));
    values.push_back(v + 0.5);
    // Any double from far below one to far above: fractions of every length.
    values.push_back(
        std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 220) - 180));
  }
  for (double v : values) {
    for (const double signedValue : {v, -v}) {
      for (int precision = 1; precision <= 30; ++precision) {
        ASSERT_EQ(NumberText(signedValue, precision), NumberTextExact(signedValue, precision))
            << std::hexfloat << signedValue << " precision " << precision;
      }
      std::string exact = NumberTextExact(signedValue, 16);
      if (exact[0] == ' ') exact.erase(0, 1);
      ASSERT_EQ(DecimalText(signedValue), exact) << std::hexfloat << signedValue;
    }
  }
}

TEST(DxfNumber, BeyondTheDoubleRangeIsOverflow) {
  const char* kTexts[] = {"1E999",   "-1E999",    "1D400",
                          "1.8E308", "0.001E312", "1000000000000000000000000000000E300"};
  for (const char* text : kTexts) {
    EXPECT_EQ(test::ErrorOf([&] { DxfNumber(text); }), 6) << text;
  }
}

TEST(NumberText, FormsThePlainAndTheExponentNotation) {
  struct {
    double value;
    int precision;
    const char* expected;
  } kCases[] = {
      {0, 16, " 0"},
      {-0.0, 16, " 0"},
      {420, 16, " 420"},
      {-12.5, 16, "-12.5"},
      {0.5, 16, " .5"},
      {0.1, 16, " .1"},
      {0.3, 16, " .3"},
      {35000, 16, " 35000"},
      {1e16, 16, " 1D+16"},
      {1e15, 16, " 1000000000000000"},
      {1e-16, 16, " .0000000000000001"},
      {1e-17, 16, " 1D-17"},
      {-1e100, 16, "-1D+100"},
      {123.456, 16, " 123.456"},
      {1.5e-5, 16, " .000015"},
      {1.0 / 3, 16, " .3333333333333333"},
      {2.0 / 3, 16, " .6666666666666666"},  // the exact value's 17th digit is 2
      {1.0000000000000002, 16, " 1"},
      {9.999999999999998, 16, " 9.999999999999998"},
      // Half up at the 17th digit of the exact value (printf would round these to even).
      {1234567890123456.5, 16, " 1234567890123457"},
      {1125899906842624.5, 16, " 1125899906842625"},
      {123456789012345678.0, 16, " 1.234567890123457D+17"},
      {0.00012345678901234567, 16, " 1.234567890123457D-04"},
      {std::numeric_limits<double>::max(), 16, " 1.797693134862316D+308"},
      {std::numeric_limits<double>::denorm_min(), 16, " 4.940656458412465D-324"},
      // Single-precision values widened to double.
      {45.5f, 7, " 45.5"},
      {40.25f, 7, " 40.25"},
      {330.0f, 7, " 330"},
      {0.1f, 7, " .1"},
      {123.456f, 7, " 123.456"},
      {-0.001f, 7, "-.001"},
      {1e-7f, 7, " .0000001"},
      {1e-8f, 7, " 1E-08"},  // 9.99999993922529E-09 rounds up to 1E-08
      {1e7f, 7, " 1E+07"},
      {1234567.0f, 7, " 1234567"},
      {12345678.0f, 7, " 1.234568E+07"},
      {3.14159265f, 7, " 3.141593"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NumberText(c.value, c.precision), c.expected)
        << "value " << c.value << " precision " << c.precision;
  }
}

TEST(DecimalText, IsTheNumberTextWithoutItsLeadingBlank) {
  struct {
    double value;
    const char* expected;
  } kCases[] = {
      {420, "420"},     {-12.5, "-12.5"}, {0.5, ".5"},      {0.1, ".1"},
      {35000, "35000"}, {1e16, "1D+16"},  {1e-17, "1D-17"}, {0, "0"},
  };
  for (const auto& c : kCases) EXPECT_EQ(DecimalText(c.value), c.expected) << c.value;
}

TEST(NumberText, NonFiniteValuesAreOverflow) {
  const double kValues[] = {std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (double v : kValues) {
    for (int precision : {16, 7}) {
      EXPECT_EQ(test::ErrorOf([&] { NumberText(v, precision); }), 6);
    }
  }
}

}  // namespace
}  // namespace mz
