// What the plotter tests share: the job starts and ends and the compact LIPS numbers of the
// printer layer, and parsed jobs written out as text so that whole results compare.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

#include "plotter/plot_stream.hpp"
#include "printer_language/printer_codes.hpp"
#include "tests/support/printer_bytes.hpp"

namespace mz::test {

inline const std::string kNecPrefix(kNecJobStart);

// Two small jobs: an NEC one on A3 (a diagonal and a circle), a LIPS one on A4 (a segment).
inline const std::string kNecJob =
    kNecStart + "PU0,0;PD;PA35000,27500;PU17500,13750;PD;CI5000;" + kNecEnd;
inline const std::string kLipsA4Job = LipsStart(27500, 17500) + "\x31" + Lips(0) + Lips(0) +
                                      Lips(27500) + Lips(0) + "\x1e" + kLipsEnd;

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
