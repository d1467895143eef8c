// The jobs with ENTITIES=ALL through the headless program: the settings key, the hard copy of
// small drawings as printer primitives in paper coordinates and plane pixels, every corpus
// drawing printed whole and fitted to the paper, and the auto-fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "entity/geometry.hpp"
#include "platform/dump.hpp"
#include "platform/exit_codes.hpp"
#include "plotter/plot_stream.hpp"
#include "tests/entities_all/all_run.hpp"
#include "tests/entity/entity_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::AllRun;
using test::Drawing;
using test::kFinished;
using test::kFrame;
using test::Listing;
using test::Primitives;

TEST(EntitiesAll, TheSettingsKeyAsTheOtherKeysAreRead) {
  // A drawing of only an INSERT: without ALL nothing is measured or drawn.
  const std::string drawing =
      Drawing("", "0 BLOCK|2 B|0 LINE|11 350|21 275|0 ENDBLK", "0 INSERT|2 B");
  const struct {
    const char* line;
    bool all;
  } kCases[] = {
      {"ENTITIES=ALL", true},
      {"entities = all", true},
      {"ENTITIES=\x81\x40"
       "ALL",
       true},
      {"ENTITIES=", false},
      {"ENTITIES=NO", false},
      {"ENTITIES=ALL2", false},
      {"#ENTITIES=ALL", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    AllRun run("NEC", drawing, test::ToUtf8(c.line));
    const test::RunResult r = run.HardCopy();
    EXPECT_NE(r.screen.find(kFinished), std::string::npos) << c.line << "\n" << r.screen;
    EXPECT_EQ(Listing(Primitives(run.Printed())), c.all ? "segment 0,0 35000,27500\n" : "")
        << c.line;
  }
}

TEST(EntitiesAll, AMirroredTurnedInsertInPaperCoordinatesAndPixels) {
  // Base point (1, 0), x scale -1, rotation 30, at (10, 10): the block's line from its base
  // to (3, 0) and its quarter arc, in paper units 100 times the drawing's.
  const std::string drawing = Drawing("",
                                      "0 BLOCK|2 B|10 1|20 0|0 LINE|8 0|10 1|20 0|11 3|21 0|"
                                      "0 ARC|8 0|62 2|10 1|20 0|40 1|50 0|51 90|0 ENDBLK",
                                      kFrame + "0 INSERT|8 0|2 B|10 10|20 10|41 -1|42 1|50 30");
  for (const char* printer : {"NEC", "LIPS"}) {
    AllRun run(printer, drawing);
    const test::RunResult r = run.HardCopy();
    ASSERT_NE(r.screen.find(kFinished), std::string::npos) << printer << "\n" << r.screen;
    EXPECT_EQ(Listing(Primitives(run.Printed())),
              "segment 0,0 35000,27500\n"
              "segment 1000,1000 826,900\n"
              "arc 1000,1000 r 100 from 120 through 90\n")
        << printer;
    // The plane shows the paper: the line's end at paper (1000, 1000) is pixel (18, 384), the
    // arc (colour 2, yellow: plane colour 6) passes paper (900, 1000), pixel (16, 384).
    const std::vector<uint8_t> pixels = ReadPlanePng(r.planePng);
    EXPECT_EQ(pixels[384 * 640 + 18], 7) << printer;
    EXPECT_EQ(pixels[384 * 640 + 16], 6) << printer;
  }
}

TEST(EntitiesAll, EachRuleAsPrinterPrimitivesInPaperCoordinates) {
  // Each drawing beside the frame: a drawing unit is 100 paper units.
  const struct {
    const char* name;
    std::string layers, blocks, entities;
    const char* primitives;  // after the frame's line
  } kCases[] = {
      {"an array of 3 columns and 2 rows: dots", "", "0 BLOCK|2 P|0 POINT|0 ENDBLK",
       "0 INSERT|2 P|10 100|20 50|70 3|71 2|44 10|45 5",
       "segment 10000,5000 10000,5000\nsegment 11000,5000 11000,5000\n"
       "segment 12000,5000 12000,5000\nsegment 10000,5500 10000,5500\n"
       "segment 11000,5500 11000,5500\nsegment 12000,5500 12000,5500\n"},
      {"a circle mirrored by its extrusion", "", "", "0 CIRCLE|10 -100|20 50|40 10|230 -1",
       "circle 10000,5000 r 1000\n"},
      {"a closed LWPOLYLINE with bulges 1 and -1", "", "",
       "0 LWPOLYLINE|90 4|70 1|10 100|20 50|42 1|10 110|20 50|42 -1|10 110|20 60|10 100|20 60",
       "arc 10500,5000 r 500 from 180 through 180\narc 11000,5500 r 500 from 90 through 180\n"
       "segment 11000,6000 10000,6000\nsegment 10000,6000 10000,5000\n"},
      {"a 3DFACE without its invisible edges", "", "",
       "0 3DFACE|10 100|20 50|11 110|21 50|12 110|22 60|13 100|23 60|70 5",
       "segment 11000,5000 11000,6000\nsegment 10000,6000 10000,5000\n"},
      {"a frozen layer", "0 LAYER|2 F|62 1|70 1", "", "0 LINE|8 F|10 1|20 1|11 2|21 2", ""},
      {"a DIMENSION through its block", "",
       "0 BLOCK|2 *D1|0 LINE|10 100|20 50|11 150|21 50|0 ENDBLK", "0 DIMENSION|2 *D1",
       "segment 10000,5000 15000,5000\n"},
  };
  for (const auto& c : kCases) {
    AllRun run("NEC", Drawing(c.layers, c.blocks, kFrame + c.entities));
    const test::RunResult r = run.HardCopy();
    ASSERT_NE(r.screen.find(kFinished), std::string::npos) << c.name << "\n" << r.screen;
    EXPECT_EQ(Listing(Primitives(run.Printed())),
              std::string("segment 0,0 35000,27500\n") + c.primitives)
        << c.name;
  }
}

TEST(EntitiesAll, NothingAfterEof) {
  // The ENTITIES section ends at EOF without ENDSEC; a section after it is not the drawing's.
  const std::string drawing =
      test::Groups("0 SECTION|2 ENTITIES|" + kFrame + "0 EOF|0 SECTION|2 ENTITIES|" +
                   "0 LINE|10 0|20 0|11 9000|21 9000|0 ENDSEC|0 EOF");
  AllRun run("NEC", drawing);
  const test::RunResult r = run.HardCopy();
  ASSERT_NE(r.screen.find(kFinished), std::string::npos) << r.screen;
  EXPECT_EQ(Listing(Primitives(run.Printed())), "segment 0,0 35000,27500\n");
}

TEST(EntitiesAll, EscInTheDataCheckPrintsNothing) {
  AllRun run("NEC", Drawing("", "", kFrame));
  const test::RunResult r = run.HardCopy("+ESC");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_EQ(r.screen.find(kFinished), std::string::npos);
  EXPECT_EQ(run.Printed(), "");
}

TEST(EntitiesAll, EveryCorpusDrawingPrintsWholeAndFitsThePaper) {
  // The drawings that print nothing without ALL, with the least number of primitives each must
  // send now (an entity draws one or more) and the most: six an entity, unless the drawing has
  // texts, whose characters take a few dozen lines each.
  const struct {
    const char* name;
    size_t least, most = 0;
  } kNamed[] = {
      // 967 entities, with their blocks 1,666; 27,312 primitives with its texts' characters
      {"jscad_floorplan_r2004.dxf", 1666, 30000},
      // 14 LINEs, 6 LWPOLYLINEs, 3 ARCs; 3 ATTDEFs' tags (300 primitives with their characters)
      {"jscad_acad2017_arcs.dxf", 23, 400},
      // with its dimensions' and table's blocks; 4,578 primitives with its texts' characters,
      // 5,159 with the strokes of its fills
      {"netdxf_sample_r2018.dxf", 100, 5600},
      {"assimp_pinkegg_lightwave.dxf", 864},  // 288 3DFACEs of three edges
      {"jwcad_arc_cross_zero.dxf", 1},        // one ARC, an error without ALL
  };
  test::PrintEach(test::CorpusDrawings(), [&](const std::string& name, const std::string& printer,
                                              const test::RunResult&,
                                              const std::vector<PlotPrimitive>& primitives) {
    if (primitives.empty()) {
      EXPECT_EQ(name, "ezdxf_minimal_ac1009.dxf") << printer;  // it holds nothing to draw
      return;
    }
    // Fitted (texts measured by the strokes they draw).
    test::ExpectFitted(primitives, name + " " + printer);
    for (const auto& named : kNamed) {
      if (name != named.name) continue;
      EXPECT_GE(primitives.size(), named.least) << name << " " << printer;
      EXPECT_LE(primitives.size(), named.most > 0 ? named.most : 6 * named.least + 50)
          << name << " " << printer;
    }
  });
}

TEST(EntitiesAll, TheAreaCorrectionWritesTheExtentsOfWhatIsDrawn) {
  // An arc across 0 degrees and an INSERT of a circle: the swept extreme point of the arc and
  // the circle through its block.
  const std::string drawing =
      test::Groups("0 SECTION|2 HEADER|9 $EXTMIN|10 0|20 0|9 $EXTMAX|10 1|20 1|0 ENDSEC") +
      Drawing("", "0 BLOCK|2 C|0 CIRCLE|10 0|20 0|40 1|0 ENDBLK",
              "0 ARC|10 100|20 50|40 10|50 350|51 20|0 INSERT|2 C|10 200|20 0|41 2|42 2");
  AllRun run("NUL", drawing);
  const test::RunResult r = run.s.Run("3 ENTER 2 ENTER DOWN DOWN ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  const std::string fixed = run.s.Read("OUT/A.DXF");
  const std::string area =
      test::Lines({"  9", "$EXTMIN", " 10", " 109.3969262078591", " 20", "-2", "  9", "$EXTMAX",
                   " 10", " 202", " 20", " 53.42020143325669"});
  EXPECT_NE(fixed.find(area), std::string::npos) << fixed.substr(0, 400);
}

TEST(EntitiesAll, TheEntityCorrectionIsTheSameWithAll) {
  if (test::CorpusMissing()) return;
  // Mode 1 corrects only the entities it knows and copies all else, with or without ALL.
  for (const char* name :
       {"jscad_floorplan_r2004.dxf", "netdxf_sample_r2018.dxf", "libdxf_all_r10_entities.dxf"}) {
    std::string outputs[2];
    for (int all = 0; all < 2; ++all) {
      AllRun run("NUL", test::ReadFile(test::CorpusPath(name)), all ? "ENTITIES=ALL" : "");
      const test::RunResult r = run.s.Run("3 ENTER 1 ENTER DOWN DOWN ENTER");
      EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
      outputs[all] = run.s.Read("OUT/A.DXF");
    }
    EXPECT_FALSE(outputs[0].empty()) << name;
    EXPECT_TRUE(outputs[0] == outputs[1]) << name;
  }
}

}  // namespace
}  // namespace mz
