// The printer layer's bytes as the tests spell out what they expect: the compact LIPS number of
// a value, and the job starts on A3 (35000 x 27500) and the job ends of both printer kinds.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "printer_language/printer_codes.hpp"

namespace mz::test {

// The LIPS digits of floor(value), most significant first.
inline std::string Lips(double value) {
  LipsDigits digits;
  EXPECT_TRUE(EncodeLipsNumber(value, digits)) << value << " has no LIPS number";
  std::string out;
  for (int k = digits.count; k >= 1; --k) out.push_back(static_cast<char>(digits.digit[k]));
  return out;
}

inline std::string LipsStart(double width, double height) {
  return std::string(kLipsJobStart) + std::string(kLipsPlotArea) + Lips(width) + Lips(height) +
         kLipsCommandEnd;
}

inline const std::string kNecStart =
    std::string(kNecJobStart) + std::string(kNecPlotArea) + "35000,0,0,27500;";
inline const std::string kLipsStart = LipsStart(35000, 27500);
inline const std::string kNecEnd(kNecJobEnd);
inline const std::string kLipsEnd(kLipsJobEnd);

}  // namespace mz::test
