// Readings of today's drawings with ENTITIES=ALL through the headless program: the drawings of
// the corpus of today's CAD programs printed whole, a line type entry without its count,
// sections without entries, and the area correction of a drawing that draws nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/exit_codes.hpp"
#include "tests/entities_all/all_run.hpp"
#include "tests/entity/entity_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::AllRun;
using test::Drawing;
using test::Groups;
using test::kFinished;
using test::Listing;
using test::Primitives;

// The error handler's line of an error number, as the screen dump shows it.
std::string ErrorLine(int number) {
  return test::ToUtf8(std::string(FindError(number)->message) + "。");
}

TEST(ReadingsAll, TodaysDrawingsPrintWholeAndFitThePaper) {
  // Every character of them has its glyph (the old codes %%127 to %%129 of the R2.6 drawing
  // included): no hard copy notes boxes.
  test::PrintEach(test::CorpusModernDrawings(),
                  [](const std::string& name, const std::string& printer, const test::RunResult& r,
                     const std::vector<PlotPrimitive>& primitives) {
                    EXPECT_EQ(r.err.find("drawn as"), std::string::npos)
                        << name << " " << printer << r.err;
                    EXPECT_FALSE(primitives.empty()) << name << " " << printer;
                    if (!primitives.empty()) test::ExpectFitted(primitives, name + " " + printer);
                  });
}

TEST(ReadingsAll, ALineTypeWithoutItsCountEndsAtItsNextEntity) {
  // QCAD's DOT as it writes it, and a LINE drawn with it: the program's own hard copy looks for
  // the count and the pattern length to the end of the drawing and stops with error 62; with
  // ALL the line type has no dashes and the line is drawn.
  const std::string drawing =
      Groups("0 SECTION|2 TABLES|0 TABLE|2 LTYPE|70 1|0 LTYPE|2 DOT|70 0|0 ENDTAB|0 ENDSEC") +
      Drawing("", "", "0 LINE|8 0|6 DOT|10 0|20 0|11 10|21 5");
  AllRun asEver("NEC", drawing, "");
  EXPECT_NE(asEver.HardCopy().screen.find(ErrorLine(62)), std::string::npos);
  AllRun all("NEC", drawing);
  const test::RunResult r = all.HardCopy();
  EXPECT_NE(r.screen.find(kFinished), std::string::npos) << r.screen;
  EXPECT_EQ(Listing(Primitives(all.Printed())), "segment 0,0 34999,17499\n");
  // So the R14 export of the corpus, whose BYBLOCK and BYLAYER have neither count.
  if (test::CorpusModernMissing()) return;
  AllRun r14("NEC", test::ReadFile(test::CorpusModernPath("bjn_issue53_splines_r14.dxf")), "");
  EXPECT_NE(r14.HardCopy().screen.find(ErrorLine(62)), std::string::npos);
}

TEST(ReadingsAll, ASectionWithoutEntriesEndsThere) {
  // The only content an INSERT of a block of one polyface mesh: printed as the mesh at the top
  // level is, whatever empty sections stand before the blocks.
  const char* mesh =
      "0 POLYLINE|8 0|66 1|10 0|20 0|30 0|70 64|71 4|72 2|"
      "0 VERTEX|8 0|10 0|20 0|30 0|70 192|0 VERTEX|8 0|10 10|20 0|30 0|70 192|"
      "0 VERTEX|8 0|10 10|20 10|30 0|70 192|0 VERTEX|8 0|10 0|20 10|30 0|70 192|"
      "0 VERTEX|8 0|10 0|20 0|30 0|70 128|71 1|72 2|73 3|"
      "0 VERTEX|8 0|10 0|20 0|30 0|70 128|71 1|72 3|73 4|0 SEQEND|8 0";
  const std::string blocks =
      Groups(std::string("0 SECTION|2 BLOCKS|0 BLOCK|8 0|2 PF|70 0|10 0|20 0|30 0|") + mesh +
             "|0 ENDBLK|8 0|0 ENDSEC");
  const std::string entities =
      Groups("0 SECTION|2 ENTITIES|0 INSERT|8 0|2 PF|10 5|20 5|0 ENDSEC|0 EOF");
  const std::string emptyHeader = Groups("0 SECTION|2 HEADER|0 ENDSEC");
  const std::string emptyTables = Groups("0 SECTION|2 TABLES|0 ENDSEC");
  AllRun top("NEC", Drawing("", "", mesh));
  top.HardCopy();
  const std::string expected = Listing(Primitives(top.Printed()));
  ASSERT_NE(expected, "");
  const struct {
    const char* what;
    std::string drawing;
  } kCases[] = {
      {"no header", blocks + entities},
      {"an empty HEADER", emptyHeader + blocks + entities},
      {"an empty TABLES", emptyTables + blocks + entities},
      {"an empty TABLES after the blocks", blocks + emptyTables + entities},
      {"both", emptyHeader + emptyTables + blocks + entities},
  };
  for (const auto& c : kCases) {
    AllRun run("NEC", c.drawing);
    const test::RunResult r = run.HardCopy();
    EXPECT_NE(r.screen.find(kFinished), std::string::npos) << c.what << "\n" << r.screen;
    EXPECT_EQ(Listing(Primitives(run.Printed())), expected) << c.what;
  }
}

TEST(ReadingsAll, TheAreaCorrectionOfADrawingThatDrawsNothingLeavesIt) {
  // An invisible line and an INSERT of a block the drawing lacks: nothing is measured, so there
  // is no area to write. The program's own reading, which measures the line, writes the data
  // check's start values for a drawing of the INSERT alone, as it always did.
  const std::string header =
      Groups("0 SECTION|2 HEADER|9 $EXTMIN|10 0|20 0|9 $EXTMAX|10 1|20 1|0 ENDSEC");
  const std::string drawing =
      header + Drawing("", "", "0 LINE|60 1|10 0|20 0|11 5|21 5|0 INSERT|2 NONE|10 5|20 5");
  AllRun all("NUL", drawing);
  const test::RunResult r = all.s.Run("3 ENTER 2 ENTER DOWN DOWN ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_NE(r.screen.find(ErrorLine(err::kInvalidArgument)), std::string::npos) << r.screen;
  EXPECT_EQ(all.s.Read("DXF/A.DXF"), drawing);
  EXPECT_FALSE(all.s.Exists("DXF/A.ORG"));
  EXPECT_FALSE(all.s.Exists("OUT/A.DXF"));

  AllRun asEver("NUL", header + Drawing("", "", "0 INSERT|2 NONE|10 5|20 5"), "");
  asEver.s.Run("3 ENTER 2 ENTER DOWN DOWN ENTER");
  EXPECT_NE(asEver.s.Read("OUT/A.DXF")
                .find(test::Lines({"$EXTMIN", " 10", " 30000", " 20", " 30000", "  9", "$EXTMAX",
                                   " 10", "-30000", " 20", "-30000"})),
            std::string::npos);
}

}  // namespace
}  // namespace mz
