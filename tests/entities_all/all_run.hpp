// The headless program's hard copy with ENTITIES=ALL on a drawing of a test's own, and its
// printer job read back by the plotter's parser as primitives in paper units.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "entity/geometry.hpp"
#include "plotter/plot_stream.hpp"
#include "tests/support/support.hpp"

namespace mz::test {

inline const std::string kFinished = ToUtf8("終了しました。何かキーを押して下さい。");

// A run with C:\DXF\A.DXF as the only drawing and the printer bytes going to PRINTER.OUT (or
// to the printer option given).
struct AllRun {
  AllRun(const std::string& printer, const std::string& drawing,
         const std::string& entities = "ENTITIES=ALL", const std::string& printerOption = "") {
    std::vector<std::string> settings = {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3",
                                         "OUTPATH=C:\\OUT\\", "PRINTER=" + printer};
    if (!entities.empty()) settings.push_back(entities);
    s.WriteSettings(settings);
    s.Write("DXF/A.DXF", drawing);
    std::filesystem::create_directories(s.dir() / "OUT");
    s.options.push_back(printerOption.empty() ? "--printer=" + (s.dir() / "PRINTER.OUT").string()
                                              : printerOption);
  }
  // Item 1 (the hard copy), in the selector drive C:, "親", A; then the given tokens.
  RunResult HardCopy(const std::string& after = "") {
    return s.Run("1 ENTER DOWN DOWN ENTER " + after);
  }
  std::string Printed() const { return s.Exists("PRINTER.OUT") ? s.Read("PRINTER.OUT") : ""; }
  Scenario s;
};

// The primitives of a printed job, whole paper units, one a line.
inline std::string Listing(const std::vector<PlotPrimitive>& primitives) {
  std::string out;
  char line[160];
  for (const PlotPrimitive& p : primitives) {
    switch (p.kind) {
      case PlotPrimitive::Kind::kSegment:
        std::snprintf(line, sizeof line, "segment %.0f,%.0f %.0f,%.0f\n", p.x1, p.y1, p.x2, p.y2);
        break;
      case PlotPrimitive::Kind::kCircle:
        std::snprintf(line, sizeof line, "circle %.0f,%.0f r %.0f\n", p.cx, p.cy, p.radius);
        break;
      case PlotPrimitive::Kind::kArc:
        std::snprintf(line, sizeof line, "arc %.0f,%.0f r %.0f from %.0f through %.0f\n", p.cx,
                      p.cy, p.radius, std::fmod(p.startDegrees + 720, 360), p.sweepDegrees);
        break;
    }
    out += line;
  }
  return out;
}

inline std::vector<PlotPrimitive> Primitives(const std::string& stream) {
  const ParsedPlot plot = ParsePlot(stream);
  EXPECT_TRUE(plot.problems.empty()) << plot.problems.size() << " problems, the first "
                                     << (plot.problems.empty() ? "" : plot.problems[0].message);
  EXPECT_EQ(plot.jobs.size(), 1u);
  return plot.jobs.empty() ? std::vector<PlotPrimitive>{} : plot.jobs[0].primitives;
}

// A frame from (0, 0) to (350, 275): on A3 a drawing unit is 100 paper units.
inline const std::string kFrame = "0 LINE|10 0|20 0|11 350|21 275|";

// The smallest rectangle the primitives reach.
inline Bounds Reach(const std::vector<PlotPrimitive>& primitives) {
  Bounds b;
  for (const PlotPrimitive& p : primitives) {
    if (p.kind == PlotPrimitive::Kind::kSegment) {
      b.Add(Vec2{p.x1, p.y1});
      b.Add(Vec2{p.x2, p.y2});
    } else {
      const double sweep = p.kind == PlotPrimitive::Kind::kCircle ? 360 : p.sweepDegrees;
      const double from = sweep < 0 ? p.startDegrees + sweep : p.startDegrees;
      b.Add(SweptBounds({{p.cx, p.cy},
                         {p.radius, 0},
                         {0, p.radius},
                         from * kPi / 180,
                         std::fabs(sweep) * kPi / 180}));
    }
  }
  return b;
}

// A page fitted to the A3 paper: within it (to the printers' rounding) and filling it in one
// direction.
inline void ExpectFitted(const std::vector<PlotPrimitive>& primitives, const std::string& what) {
  const Bounds b = Reach(primitives);
  EXPECT_GE(b.minX, -30) << what;
  EXPECT_GE(b.minY, -30) << what;
  EXPECT_LE(b.maxX, 35030) << what;
  EXPECT_LE(b.maxY, 27530) << what;
  EXPECT_TRUE(b.maxX - b.minX > 34900 || b.maxY - b.minY > 27400)
      << what << ": " << b.minX << "," << b.minY << " " << b.maxX << "," << b.maxY;
}

// The hard copy of each drawing through both printer languages, each run checked to finish and
// handed with its primitives to check(name, printer, run, primitives).
template <class Check>
void PrintEach(const std::vector<std::filesystem::path>& drawings, Check&& check) {
  for (const std::filesystem::path& drawing : drawings) {
    const std::string name = drawing.filename().string();
    for (const std::string printer : {"NEC", "LIPS"}) {
      AllRun run(printer, ReadFile(drawing));
      const RunResult r = run.HardCopy();
      EXPECT_NE(r.screen.find(kFinished), std::string::npos) << name << " " << printer << "\n"
                                                             << r.screen;
      check(name, printer, r, Primitives(run.Printed()));
    }
  }
}

}  // namespace mz::test
