/*
 * Checks how a drawing is fitted to the paper, then what a whole hard-copy run sends and draws.
 * The first tests call the transform functions directly with hand-made extents and compare scale,
 * offsets or paper size. The others load a drawing into a HardCopyRig, call Run, and then read the
 * rig's captured printer bytes, its graphics plane and the state left in its program. Loading must
 * come before Run, and each run gets its own rig, so no bytes or pixels carry over. Expected
 * streams stand between the printer's job start and job end bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "hardcopy/section_walk.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "tests/hardcopy/hardcopy_rig.hpp"
#include "tests/hardcopy/streams.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Group;
using test::HardCopyRig;
using test::Hex;
using test::kAllEntitiesNec;
using test::kLipsEnd;
using test::kLipsStart;
using test::kNecEnd;
using test::kNecStart;
using test::Lips;

using test::ErrorOf;

// --- The plot transform ----------------------------------------------------------------------

TEST(ComputePlotTransform, ExtentsFillThePaper) {
  // The scale is drawing units per paper unit, the larger of the two axis ratios, so that both
  // axes fit. In "wider", 1000/27500 (0.036) beats 500/17500 (0.029); in "higher", 100/17500 beats
  // 100/27500. Each offset is minus the minimum divided by the scale. With nothing measured the
  // ranges are -60000, and the larger ratio is then the one nearer zero, -60000/35000.
  const struct {
    const char* name;
    Extents extents;  // maxX, maxY, minX, minY
    int32_t width, height;
    double scale, offsetX, offsetY;
  } kCases[] = {
      {"A3 exact", {350, 275, 0, 0}, 35000, 27500, 350.0 / 35000, 0, 0},
      {"wider", {1000, 500, 0, 0}, 27500, 17500, 1000.0 / 27500, 0, 0},
      {"higher",
       {200, 150, 100, 50},
       27500,
       17500,
       100.0 / 17500,
       -100 / (100.0 / 17500),
       -50 / (100.0 / 17500)},
      {"nothing measured mirrors",
       {-30000, -30000, 30000, 30000},
       35000,
       27500,
       -60000.0 / 35000,
       -30000 / (-60000.0 / 35000),
       -30000 / (-60000.0 / 35000)},
  };
  for (const auto& c : kCases) {
    PlotTransform t = ComputePlotTransform(c.extents, c.width, c.height);
    // EXPECT_EQ on doubles is exact, so the table spells its values as quotients; a rounded
    // decimal would fail.
    EXPECT_EQ(t.scale, c.scale) << c.name;
    EXPECT_EQ(t.offsetX, c.offsetX) << c.name;
    EXPECT_EQ(t.offsetY, c.offsetY) << c.name;
  }
  // The corners of the third case reach the paper's (0, 0) and (17500, 17500).
  PlotTransform t = ComputePlotTransform({200, 150, 100, 50}, 27500, 17500);
  // A point reaches the paper as coordinate / scale + offset. Here 100 / scale is 17500 and
  // offsetX is -17500, which gives 0; 200 / scale is 35000, which gives 17500.
  EXPECT_NEAR(100 / t.scale + t.offsetX, 0, 1e-9);
  EXPECT_NEAR(50 / t.scale + t.offsetY, 0, 1e-9);
  EXPECT_NEAR(200 / t.scale + t.offsetX, 17500, 1e-9);
  EXPECT_NEAR(150 / t.scale + t.offsetY, 17500, 1e-9);
}

TEST(ComputePlotTransform, Failures) {
  // Both ranges are zero, so the scale is zero and the offsets cannot be formed.
  EXPECT_EQ(ErrorOf([] {
              ComputePlotTransform({5, 5, 5, 5}, 35000, 27500);
            }),
            err::kDivisionByZero);
  // The X range would be 2e308, beyond the largest double of about 1.8e308.
  EXPECT_EQ(ErrorOf([] {
              ComputePlotTransform({1e308, 0, -1e308, 0}, 35000, 27500);
            }),
            err::kOverflow);
  // No width, a tiny height, far from the origin: the offset quotient overflows.
  EXPECT_EQ(ErrorOf([] {
              // The scale comes from the height alone, 1e-300 / 27500 or about 3.6e-305, and 1e300
              // divided by that exceeds a double.
              ComputePlotTransform({1e300, 1e-300, 1e300, 0}, 35000, 27500);
            }),
            err::kOverflow);
}

// Without PLACE, SCALE and MARGIN the placed transform is the old one to the bit, however the
// extents lie; with them, each moves its piece.
TEST(PlacePlot, WithoutItsKeysTheOldTransform) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
  for (int i = 0; i < 2000; ++i) {
    const double a = coordinate(random), b = coordinate(random), c = coordinate(random),
                 d = coordinate(random);
    // Extents lists the maxima first, so the random pairs are sorted here; swapped fields would
    // turn the ranges negative.
    const Extents e{std::max(a, b), std::max(c, d), std::min(a, b), std::min(c, d)};
    // Apart from the paper size the settings keep their defaults, which is what makes this the
    // case without the keys.
    Settings s;
    s.paperWidth = i % 2 ? 35000 : 23000;
    s.paperHeight = i % 2 ? 27500 : 15000;
    const PlotTransform old = ComputePlotTransform(e, s.paperWidth, s.paperHeight);
    const PlotTransform placed = PlacePlot(e, s);
    EXPECT_EQ(placed.scale, old.scale);
    EXPECT_EQ(placed.offsetX, old.offsetX);
    EXPECT_EQ(placed.offsetY, old.offsetY);
  }
  // A drawing of one point: fitted, error 11 as ever; at a fixed scale, placed.
  Settings s;
  s.paperWidth = 35000;
  s.paperHeight = 27500;
  s.placement = Placement::kCentre;
  // Centring alone still takes the scale from the extents, so a single point still fails.
  EXPECT_EQ(ErrorOf([&] { PlacePlot({5, 5, 5, 5}, s); }), err::kDivisionByZero);
  s.fixedScale = 1;
  const PlotTransform t = PlacePlot({5, 5, 5, 5}, s);
  // Half of 35000 and, below, half of 27500: the point lands on the middle of the paper.
  EXPECT_EQ(5 / t.scale + t.offsetX, 17500);
  EXPECT_EQ(5 / t.scale + t.offsetY, 13750);
}

TEST(TurnPaperToDrawing, OnlyCentredPaperOfPaperTurns) {
  // Each case starts from a paper of 35000 x 27500, so only the first row, with width and height
  // exchanged, shows a turn.
  const struct {
    Placement placement;
    bool sheetGiven;
    Extents extents;  // maxX, maxY, minX, minY
    int32_t width, height;
  } kCases[] = {
      {Placement::kCentre, false, {100, 500, 0, 0}, 27500, 35000},                // tall: portrait
      {Placement::kCentre, false, {500, 100, 0, 0}, 35000, 27500},                // wide: as it is
      {Placement::kCentre, false, {100, 100, 0, 0}, 35000, 27500},                // square
      {Placement::kCentre, false, {-30000, -30000, 30000, 30000}, 35000, 27500},  // nothing
      {Placement::kCentre, true, {100, 500, 0, 0}, 35000, 27500},                 // a SHEET
      {Placement::kCorner, false, {100, 500, 0, 0}, 35000, 27500},
  };
  for (const auto& c : kCases) {
    Settings s;
    s.placement = c.placement;
    s.sheetGiven = c.sheetGiven;
    s.paperWidth = 35000;
    s.paperHeight = 27500;
    TurnPaperToDrawing(c.extents, s);
    EXPECT_EQ(s.paperWidth, c.width);
    EXPECT_EQ(s.paperHeight, c.height);
  }
  // A portrait paper turns for a wide drawing.
  Settings s;
  s.placement = Placement::kCentre;
  s.paperWidth = 17500;
  s.paperHeight = 27500;
  TurnPaperToDrawing({500, 100, 0, 0}, s);
  EXPECT_EQ(s.paperWidth, 27500);
}

// --- The drawing run -------------------------------------------------------------------------

TEST(HardCopy, EveryEntityKindOnNec) {
  HardCopyRig rig(PrinterKind::kNec);
  rig.PutFixture("ALL", test::TestDataPath("hardcopy/all_entities.dxf"));
  rig.Run();
  EXPECT_EQ(rig.bytes, kNecStart + kAllEntitiesNec + kNecEnd) << test::ToUtf8(rig.bytes);
  EXPECT_EQ(rig.program.plotTransform.scale, 2);
  EXPECT_EQ(rig.program.lineTypeTable.count, 2);
  EXPECT_EQ(rig.lastKey, "");
  // The extents read zero once the run is over, although the LINE alone spans the whole paper;
  // code that runs later cannot take the drawing's size from here.
  const Extents& e = rig.program.measures.drawingExtents;
  EXPECT_EQ(e.maxX, 0);
  EXPECT_EQ(e.maxY, 0);
  EXPECT_EQ(e.minX, 0);
  EXPECT_EQ(e.minY, 0);
}

TEST(HardCopy, EveryEntityKindOnLips) {
  HardCopyRig rig(PrinterKind::kLips);
  rig.PutFixture("ALL", test::TestDataPath("hardcopy/all_entities.dxf"));
  rig.Run();
  std::string expected = kLipsStart + test::AllEntitiesLips() + kLipsEnd;
  EXPECT_EQ(Hex(rig.bytes), Hex(expected));
}

TEST(HardCopy, ThePaperFillsThePlane) {
  HardCopyRig rig(PrinterKind::kNul);
  rig.PutFixture("ALL", test::TestDataPath("hardcopy/all_entities.dxf"));
  rig.Run();
  // This printer kind receives no bytes at all, not even a job start, yet the plane is still
  // drawn.
  EXPECT_EQ(rig.bytes, "");
  const GraphicsPlane& plane = rig.machine.plane;
  EXPECT_EQ(plane.Pixel(639, 0), 2);    // the LINE to the upper right corner, layer 1
  // Pixel rows count downwards while paper Y counts upwards: a third of the way is column 639 / 3
  // = 213 and row 399 - 133 = 266.
  EXPECT_EQ(plane.Pixel(213, 266), 2);  // a third of the way from the lower left corner
  EXPECT_EQ(plane.Pixel(213, 265), 0);
  // The SOLID: paper (30000, 1000)-(34000, 1000)-(30000, 5000), filled in colour 6.
  EXPECT_EQ(plane.Pixel(560, 370), 6);
  // Inside the triangle's bounding box but beyond its slanted edge: roughly paper (32900, 4800),
  // where 2900 + 3800 exceeds the 4000 that the edge allows.
  EXPECT_EQ(plane.Pixel(600, 330), 0);
  // The message line shows the work in progress (the job writes its end message itself).
  EXPECT_EQ(rig.machine.text.RowBytes(23).substr(0, 18), " 処  理  中・・・ ");
}

TEST(HardCopy, EscTypedAheadEndsTheWalkAfterTheCurrentEntity) {
  for (const PrinterKind kind : {PrinterKind::kNec, PrinterKind::kLips}) {
    HardCopyRig rig(kind);
    rig.PutFixture("FIVE", test::TestDataPath("hardcopy/five_lines.dxf"));
    rig.Run(key::kEsc);
    EXPECT_EQ(rig.lastKey, key::kEsc) << PrinterKindName(kind);
    if (rig.program.settings.printer == PrinterKind::kNec) {
      // The first LINE is sent whole, and the job end still follows, so stopping early leaves a
      // complete job.
      EXPECT_EQ(rig.bytes, kNecStart + "PU0,0;PD;PA35000,0;" + kNecEnd);
    } else {
      EXPECT_EQ(Hex(rig.bytes), Hex(kLipsStart + test::LipsLine(0, 0, 35000, 0) + kLipsEnd));
    }
    EXPECT_EQ(rig.program.measures.drawingExtents.maxX, 0) << PrinterKindName(kind);
  }
}

TEST(HardCopy, OnlyInsertsDrawNothing) {
  HardCopyRig rig(PrinterKind::kNec);
  rig.PutFixture("INS", test::TestDataPath("hardcopy/only_inserts.dxf"));
  rig.Run();
  EXPECT_EQ(rig.bytes, kNecStart + kNecEnd);
  EXPECT_EQ(rig.SetPixels(), 0);
}

TEST(HardCopy, SectionWalk) {
  // The line ends at (700, 550), which at a scale of 0.02 is the paper corner (35000, 27500).
  const std::vector<Group> kLine = {{0, "LINE"}, {8, "1"},    {10, "0"},
                                    {20, "0"},   {11, "700"}, {21, "550"}};
  auto join = [](std::vector<std::vector<Group>> parts) {
    std::vector<Group> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return test::Dxf(all);
  };
  // An ENTITIES section inside skipped BLOCKS is passed over, so that case draws one line of its
  // two; an unknown section skips nothing, and the next SECTION is found without an ENDSEC. Ending
  // right after the ENTITIES name is no error, but ending after a bare SECTION is, because its
  // name is still to be read.
  const struct {
    const char* name;
    std::string text;
    std::string commands;
    int error;
  } kCases[] = {
      {"no SECTION: read to the end", join({kLine, {{0, "EOF"}}}), "", 0},
      {"EOF ends the walk",
       join({{{0, "EOF"}, {0, "SECTION"}, {2, "ENTITIES"}}, kLine, {{0, "ENDSEC"}}}), "", 0},
      {"an unknown section passes group by group",
       join({{{0, "SECTION"}, {2, "OBJECTS"}, {0, "SECTION"}, {2, "ENTITIES"}},
             kLine,
             {{0, "ENDSEC"}, {0, "EOF"}}}),
       "PU0,0;PD;PA35000,27500;", 0},
      {"BLOCKS skipped to ENDSEC",
       join({{{0, "SECTION"}, {2, "BLOCKS"}, {0, "SECTION"}, {2, "ENTITIES"}},
             kLine,
             {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}},
             kLine,
             {{0, "ENDSEC"}, {0, "EOF"}}}),
       "PU0,0;PD;PA35000,27500;", 0},
      {"the walk goes on after ENDSEC without EOF",
       join({{{0, "SECTION"}, {2, "ENTITIES"}}, kLine}), "PU0,0;PD;PA35000,27500;", 0},
      {"ENTITIES as the last group", join({kLine, {{0, "SECTION"}, {2, "ENTITIES"}}}), "", 0},
      {"SECTION as the last group", join({kLine, {{0, "SECTION"}}}), "", err::kInputPastEnd},
      {"an empty ENTITIES at the end",
       join({kLine, {{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}}}), "", err::kInputPastEnd},
  };
  for (const auto& c : kCases) {
    HardCopyRig rig(PrinterKind::kNec);
    rig.Put("W", c.text);
    EXPECT_EQ(ErrorOf([&] { rig.Run(); }), c.error) << c.name;
    // The full stream, job end included, is expected only of a run that finished without error.
    if (c.error == 0) {
      EXPECT_EQ(rig.bytes, kNecStart + c.commands + kNecEnd) << c.name;
    }
  }
}

TEST(HardCopy, ExtentsOfOnePointAreADivisionByZero) {
  HardCopyRig rig(PrinterKind::kNec);
  rig.Put("P", test::Dxf({{0, "SECTION"},
                          {2, "ENTITIES"},
                          {0, "POINT"},
                          {10, "5"},
                          {20, "5"},
                          {0, "ENDSEC"},
                          {0, "EOF"}}));
  EXPECT_EQ(ErrorOf([&] { rig.Run(); }), err::kDivisionByZero);
  EXPECT_EQ(rig.bytes, kNecStart);  // the job was begun; nothing is drawn
  EXPECT_EQ(rig.SetPixels(), 0);
}

TEST(HardCopy, EveryCorpusDrawingRunsThrough) {
  for (const auto& path : test::CorpusDrawings()) {
    HardCopyRig rig(PrinterKind::kNec);
    rig.PutFixture("CORPUS", path);
    // An error is accepted here; only runs without one must show a complete job.
    const int error = test::ErrorOf([&] { rig.Run(); });
    SCOPED_TRACE(path.filename().string() + " error " + std::to_string(error));
    if (error == 0) {
      // This has to be an ASSERT: with a shorter stream the unsigned subtraction below could wrap,
      // and substr would throw. The sum also keeps the start and end bytes from overlapping.
      ASSERT_GE(rig.bytes.size(), kNecStart.size() + kNecEnd.size());
      EXPECT_EQ(rig.bytes.substr(0, kNecStart.size()), kNecStart);
      EXPECT_EQ(rig.bytes.substr(rig.bytes.size() - kNecEnd.size()), kNecEnd);
    }
  }
}

}  // namespace
}  // namespace mz
