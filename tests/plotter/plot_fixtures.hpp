// What the plotter tests share: the job starts and ends as the printer layer sends them, the
// compact LIPS numbers, and parsed jobs written out as text so that whole results compare.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

#include "plotter/plot_stream.hpp"

namespace mz::test {

inline const std::string kNecPrefix =
    "\x1b"
    "c1\x1c"
    "d240.\x1c"
    "fLC0.\x1cY";
inline const std::string kNecA3Start = kNecPrefix + "IN;IP;SC35000,0,0,27500;";
inline const std::string kNecEnd =
    "\x1cZ\x0c\x0d\x1b"
    "c1";
inline const std::string kLipsFixedStart =
    "\x1b\x63\x1b\x3c\x1b\x5b\x26\x7d\x20\x40\x21\x1e\x23\x1e\x21\x30\x22\x31\x1e\x24\x1e\x28\x30"
    "\x30";
inline const std::string kLipsEnd = "\x25\x1e\x7d\x70\x1e\x0c\x0d";

// The compact number of floor(value), most significant digit first.
inline std::string Lips(double value) {
  int64_t m = static_cast<int64_t>(std::fabs(std::floor(value)));
  int digits[6] = {};
  digits[1] = static_cast<int>(m % 16);
  m /= 16;
  for (int k = 2; k <= 5; ++k) {
    digits[k] = static_cast<int>(m % 64);
    m /= 64;
  }
  int count = 1;
  for (int k = 5; k >= 1; --k) {
    if (digits[k] > 0) {
      count = k;
      break;
    }
  }
  std::string out;
  for (int k = count; k >= 2; --k) out.push_back(static_cast<char>(digits[k] + 0x40));
  out.push_back(static_cast<char>(digits[1] + 0x20 + (value >= 0 ? 0x10 : 0)));
  return out;
}

inline std::string LipsStart(double width, double height) {
  return kLipsFixedStart + Lips(width) + Lips(height) + "\x1e";
}
inline const std::string kLipsA3Start = LipsStart(35000, 27500);

inline std::string Num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

inline std::string Describe(const PlotPrimitive& p) {
  switch (p.kind) {
    case PlotPrimitive::Kind::kSegment:
      return "segment " + Num(p.x1) + "," + Num(p.y1) + " " + Num(p.x2) + "," + Num(p.y2);
    case PlotPrimitive::Kind::kCircle:
      return "circle " + Num(p.cx) + "," + Num(p.cy) + " r " + Num(p.radius);
    case PlotPrimitive::Kind::kArc:
      return "arc " + Num(p.cx) + "," + Num(p.cy) + " r " + Num(p.radius) + " from " +
             Num(p.startDegrees) + " through " + Num(p.sweepDegrees);
  }
  return "";
}

inline std::string DescribePrimitives(const ParsedPlot& plot) {
  std::string out;
  for (const PlotJob& job : plot.jobs) {
    for (const PlotPrimitive& p : job.primitives) out += Describe(p) + "\n";
  }
  return out;
}

// Jobs with their primitives, then the problems.
inline std::string Describe(const ParsedPlot& plot) {
  std::string out;
  for (const PlotJob& job : plot.jobs) {
    const PlotJobInfo& i = job.info;
    out += "job " + std::to_string(i.number) + " " +
           (i.language == PlotLanguage::kLips ? "LIPS" : "NEC") + " " + Num(i.width) + " x " +
           Num(i.height) + " at " + Num(i.x0) + "," + Num(i.y0) + " offsets " +
           std::to_string(i.startOffset) + "-" + std::to_string(i.endOffset) +
           (i.ended ? " ended" : " open") + "\n";
    for (const PlotPrimitive& p : job.primitives) out += Describe(p) + "\n";
  }
  for (const PlotProblem& p : plot.problems) {
    out += "problem " + ProblemText(p.offset, p.message) + "\n";
  }
  return out;
}

}  // namespace mz::test
