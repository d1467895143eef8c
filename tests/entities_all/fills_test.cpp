// Fills with ENTITIES=ALL through the headless program: each kind of filled shape beside the
// frame, its printer job read back by the plotter's parser as strokes in paper units (a drawing
// unit is 100 of them) whose ink keeps to the shape and covers it, and its pixels on the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "entity/geometry.hpp"
#include "platform/dump.hpp"
#include "plotter/plot_stream.hpp"
#include "tests/entities_all/all_run.hpp"
#include "tests/entity/entity_rig.hpp"
#include "tests/support/fill_check.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::AllRun;
using test::Drawing;
using test::kFinished;
using test::kFrame;
using test::Primitives;

constexpr double kHalfPen = 12.5;  // the printed pen, 0.25 mm
// The scallops between the rounded ends of strokes along an outline they meet, and the floor
// of the printers' numbers (LIPS the second point's offsets too).
constexpr double kScallop = 8, kFloor = 2;

// The plane pixel of a paper point on A3 (35000 x 27500 on 640 x 400).
int PixelOf(const std::vector<uint8_t>& plane, double x, double y) {
  const int column = static_cast<int>(std::lround(x * 639 / 35000));
  const int row = static_cast<int>(std::lround((27500 - y) * 399 / 27500));
  return plane[static_cast<size_t>(row) * 640 + static_cast<size_t>(column)];
}

std::vector<Vec2> Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(EntitiesAllFills, EachKindAsStrokesThatCoverItAndOnThePlane) {
  // Outlines in paper units; the points where the plane shows the colour and where it shows
  // nothing.
  const struct {
    const char* name;
    std::string entities;
    test::Region region;
    double beyond;       // how far the ink may reach beyond the region
    double corners;      // how far from its corners the ink covers it
    Vec2 painted, bare;  // paper points
    int colour;          // the plane's colour at `painted`
  } kCases[] = {
      {"a SOLID and its outline (whose line reaches half a pen beyond)",
       "0 SOLID|62 1|10 100|20 100|11 150|21 100|12 100|22 150|13 150|23 150",
       {{Rectangle(10000, 10000, 15000, 15000)}},
       kHalfPen,
       13,
       {12500, 12500},
       {16000, 12500},
       2},
      // The strokes that pass just above or below the island reach into it by up to half a
      // pen, as a plotter's strokes do across an edge they run along.
      {"a solid HATCH with an island",
       "0 HATCH|62 3|2 SOLID|70 1|91 2|"
       "92 3|72 0|73 1|93 4|10 200|20 100|10 260|20 100|10 260|20 160|10 200|20 160|97 0|"
       "92 18|72 0|73 1|93 4|10 220|20 120|10 240|20 120|10 240|20 140|10 220|20 140|97 0|"
       "75 0|76 1|98 0",
       {{Rectangle(20000, 10000, 26000, 16000), Rectangle(22000, 12000, 24000, 14000)}},
       kHalfPen,
       13,
       {21000, 11000},
       {23000, 13000},
       4},
      {"a wide LWPOLYLINE mitred at its corner",
       "0 LWPOLYLINE|62 5|90 3|43 4|10 200|20 200|10 300|20 200|10 300|20 260",
       {{{{20000, 19800},
          {30200, 19800},
          {30200, 26000},
          {29800, 26000},
          {29800, 20200},
          {20000, 20200}}}},
       0,
       13,
       {25000, 20000},
       {25000, 21000},
       1},
      // Its circles' chords stray within the printers' tolerance (2.5) of them.
      {"a donut",
       "0 LWPOLYLINE|90 2|70 1|43 4|10 40|20 200|42 1|10 60|20 200|42 1",
       {{test::CircleLoop({5000, 20000}, 1200), test::CircleLoop({5000, 20000}, 800)}},
       2.5,
       0,
       {6000, 20000},
       {5000, 20000},
       7},
  };
  for (const auto& c : kCases) {
    for (const char* printer : {"NEC", "LIPS"}) {
      AllRun run(printer, Drawing("", "", kFrame + c.entities));
      const test::RunResult r = run.HardCopy();
      ASSERT_NE(r.screen.find(kFinished), std::string::npos) << c.name << "\n" << r.screen;
      std::vector<PlotPrimitive> strokes = Primitives(run.Printed());
      ASSERT_FALSE(strokes.empty()) << c.name;
      strokes.erase(strokes.begin());  // the frame
      const test::FillInk ink = test::CheckFill(c.region, strokes, kHalfPen, 20, c.corners);
      const std::string what = std::string(c.name) + ", " + printer;
      EXPECT_GT(ink.strokes, 0u) << what;
      EXPECT_LE(ink.beyond, c.beyond + kFloor) << what;
      EXPECT_LE(ink.gap, kScallop + kFloor) << what;
      const std::vector<uint8_t> plane = ReadPlanePng(r.planePng);
      EXPECT_EQ(PixelOf(plane, c.painted.x, c.painted.y), c.colour) << what;
      EXPECT_EQ(PixelOf(plane, c.bare.x, c.bare.y), 0) << what;
    }
  }
}

TEST(EntitiesAllFills, APatternsLinesClippedToItsBoundary) {
  // Lines at 45 degrees, 5 units apart, through the square's lower left corner, over a square
  // of 60 with a round island of radius 10 in its middle: each from the square's edge to the
  // island's or to the other edge. In paper units the lines are x - y = 707 k for |k| <= 8 (the
  // square's corners are at +-6000); those within 1000 of the middle, k = -1, 0, 1, are cut in
  // two by the island.
  const std::string hatch =
      "0 HATCH|2 ANSI31|70 0|91 2|"
      "92 3|72 0|73 1|93 4|10 100|20 100|10 160|20 100|10 160|20 160|10 100|20 160|97 0|"
      "92 16|93 1|72 2|10 130|20 130|40 10|50 0|51 360|73 1|97 0|"
      "75 0|76 1|52 0|41 1|77 0|78 1|53 45|43 100|44 100|45 -3.5355339059327|"
      "46 3.5355339059327|79 0|98 0";
  for (const char* printer : {"NEC", "LIPS"}) {
    AllRun run(printer, Drawing("", "", kFrame + hatch));
    const test::RunResult r = run.HardCopy();
    ASSERT_NE(r.screen.find(kFinished), std::string::npos) << r.screen;
    std::vector<PlotPrimitive> lines = Primitives(run.Printed());
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());  // the frame
    int throughIsland = 0;
    std::vector<double> offsets;  // each line's x - y, paper units
    for (const PlotPrimitive& p : lines) {
      ASSERT_EQ(p.kind, PlotPrimitive::Kind::kSegment) << printer;
      EXPECT_NEAR(p.x2 - p.x1, p.y2 - p.y1, 2.5) << printer;  // at 45 degrees
      for (Vec2 end : {Vec2{p.x1, p.y1}, Vec2{p.x2, p.y2}}) {
        const bool onSquare = std::fabs(end.x - 10000) < 3 || std::fabs(end.x - 16000) < 3 ||
                              std::fabs(end.y - 10000) < 3 || std::fabs(end.y - 16000) < 3;
        const bool onIsland = std::fabs(Length(end - Vec2{13000, 13000}) - 1000) < 3;
        EXPECT_TRUE(onSquare || onIsland) << printer << " " << end.x << "," << end.y;
        if (onIsland) ++throughIsland;
      }
      offsets.push_back(p.x1 - p.y1);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end(),
                              [](double a, double b) { return std::fabs(a - b) < 5; }),
                  offsets.end());
    ASSERT_EQ(offsets.size(), 17u) << printer;
    for (size_t k = 0; k < offsets.size(); ++k) {
      EXPECT_NEAR(offsets[k], 500 * std::sqrt(2.0) * (static_cast<double>(k) - 8), 3) << printer;
    }
    EXPECT_EQ(throughIsland, 2 * 3) << printer;
    EXPECT_EQ(lines.size(), 17u + 3) << printer;
  }
}

TEST(EntitiesAllFills, APatternTooLargeIsCutAndSaidSo) {
  // Over the whole frame, dashes 20 on and 10 off (paper units) on lines 60 apart: half a million
  // of them; the first 100,000 are drawn, and standard error says the pattern was cut.
  const std::string hatch =
      "0 HATCH|2 DASH|70 0|91 1|"
      "92 3|72 0|73 1|93 4|10 0|20 0|10 350|20 0|10 350|20 275|10 0|20 275|97 0|"
      "75 0|76 1|52 0|41 1|77 0|78 1|53 0|43 0|44 0.3|45 0|46 0.6|79 2|49 0.2|49 -0.1|98 0";
  AllRun run("NEC", Drawing("", "", kFrame + hatch));
  const test::RunResult r = run.s.Run("1 ENTER DOWN DOWN ENTER ENTER 9 ENTER");
  const ParsedPlot plot = ParsePlot(run.Printed());
  ASSERT_EQ(plot.jobs.size(), 1u);
  EXPECT_EQ(plot.jobs[0].primitives.size(), 1u + 100'000);
  EXPECT_NE(r.err.find("mizaro: hard copy of C:\\DXF\\A.DXF: 1 hatch pattern cut after "
                       "100000 lines and dots: the rest of it is not drawn\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace mz
