// The later entity kinds with ENTITIES=ALL through the headless program: endless lines clipped
// to the extents of everything else on paper, the multiline styles read after the entities,
// and the shapes left out told in the note at the end.
#include <gtest/gtest.h>

#include <string>

#include "glyphs/glyph_font.hpp"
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

TEST(KindsAll, RaysAndXlinesWithinTheExtentsOfEverythingElse) {
  // The frame is the extents: a drawing unit is 100 paper units. The RAY runs from its point
  // to the frame's right side, the XLINE across the whole height; neither moves the fit.
  for (const char* printer : {"NEC", "LIPS"}) {
    AllRun run(printer, Drawing("", "",
                                kFrame + "0 RAY|10 100|20 50|11 1|21 0|"
                                         "0 XLINE|10 100|20 100|11 0|21 -3|"
                                         "0 RAY|10 400|20 50|11 1|21 0"));
    const test::RunResult r = run.HardCopy();
    ASSERT_NE(r.screen.find(kFinished), std::string::npos) << printer << "\n" << r.screen;
    EXPECT_EQ(Listing(Primitives(run.Printed())),
              "segment 0,0 35000,27500\n"
              "segment 10000,5000 35000,5000\n"
              "segment 10000,27500 10000,0\n")
        << printer;
  }
}

TEST(KindsAll, OnlyRaysAndXlinesIsNothingToDraw) {
  AllRun run("NEC", Drawing("", "", "0 RAY|10 0|20 0|11 1|21 1|0 XLINE|10 5|20 5|11 1|21 0"));
  const test::RunResult r = run.HardCopy();
  ASSERT_NE(r.screen.find(kFinished), std::string::npos) << r.screen;
  EXPECT_EQ(Listing(Primitives(run.Printed())), "");
}

TEST(KindsAll, MlineStylesAfterTheEntitiesShapeTheDrawing) {
  // The style stands in the OBJECTS section after the entities, as CAD programs write it: the
  // data check reads it for the drawing run. Its offsets place the elements (the vertices give
  // none) and its square caps close both ends.
  const std::string drawing =
      test::Groups("0 SECTION|2 ENTITIES") + test::Groups(kFrame) +
      test::Groups(
          "0 MLINE|2 SQUARE|40 10|70 1|71 1|72 2|73 2|10 100|20 100|"
          "11 100|21 100|12 1|22 0|13 0|23 1|11 200|21 100|12 1|22 0|13 0|23 1|"
          "0 ENDSEC|0 SECTION|2 OBJECTS|"
          "0 MLINESTYLE|2 SQUARE|70 272|62 256|71 2|49 0.5|62 256|6 BYLAYER|"
          "49 -0.5|62 256|6 BYLAYER|0 ENDSEC|0 EOF");
  AllRun run("NEC", drawing);
  const test::RunResult r = run.HardCopy();
  ASSERT_NE(r.screen.find(kFinished), std::string::npos) << r.screen;
  EXPECT_EQ(Listing(Primitives(run.Printed())),
            "segment 0,0 35000,27500\n"
            "segment 10000,10500 20000,10500\nsegment 10000,9500 20000,9500\n"
            "segment 10000,9500 10000,10000\nsegment 10000,10000 10000,10500\n"
            "segment 20000,9500 20000,10000\nsegment 20000,10000 20000,10500\n");
}

TEST(KindsAll, ShapesLeftOutAreToldWithTheBoxes) {
  const std::string font = glyphs::SharedFont().Path();
  const std::string shape = "0 SHAPE|2 BOX|10 100|20 100|40 10|";
  const struct {
    std::string entities;
    std::string note;
  } kCases[] = {
      {shape, "1 shape not drawn: shapes are drawn from their shape fonts, which are not read"},
      {shape + shape,
       "2 shapes not drawn: shapes are drawn from their shape fonts, which are not read"},
      {shape + "0 TEXT|10 100|20 100|40 10|1 \xF0\x40",
       "1 character drawn as a box: the glyph font " + font +
           " has no glyph for it; 1 shape not drawn: shapes are drawn from their shape fonts, "
           "which are not read"},
  };
  for (const auto& c : kCases) {
    AllRun run("NEC", Drawing("", "", kFrame + c.entities));
    const test::RunResult r = run.HardCopy();
    ASSERT_NE(r.screen.find(kFinished), std::string::npos) << r.screen;
    EXPECT_EQ(r.err, "mizaro: hard copy of C:\\DXF\\A.DXF: " + c.note + "\n");
  }
}

}  // namespace
}  // namespace mz
