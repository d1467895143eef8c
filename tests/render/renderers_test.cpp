/*
 * Runs the entity renderers on short drawings written as lists of groups and checks the bytes the
 * printer received, the pixels of the plane and the value of the group each renderer stopped at.
 * Rig::Render writes the groups to a file, reads the first as the entity name and hands over to
 * the renderer, which reads on by itself. Coordinates are divided by the scale and then moved by
 * the offsets, and a layer's number plus one gives the colour in the cases here. Bytes and pixels
 * pile up in a rig, so table rows build a new one each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "printer/printer.hpp"
#include "render/render.hpp"
#include "tests/render/render_rig.hpp"
#include "tests/support/printer_bytes.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Group;
using test::Hex;
using test::Rig;

using test::ErrorOf;

// The LIPS bytes of a number, most significant first, as hex.
std::string Lips(double value) { return Hex(test::Lips(value)); }

// A group of code 0 after the entity, for the renderer to stop at. Its value is what Render then
// returns.
const std::vector<Group> kEndSec = {{0, "ENDSEC"}};

// Without a second argument the list is closed by ENDSEC. A test about the end of the file has to
// pass its groups without this helper.
std::vector<Group> Then(std::vector<Group> groups, const std::vector<Group>& more = kEndSec) {
  groups.insert(groups.end(), more.begin(), more.end());
  return groups;
}

// --- LINE and POINT --------------------------------------------------------------------------

TEST(RenderLine, LayerColourScaleAndOffsets) {
  // Groups 30, 31, 39 and 62 are there to be ignored: the pixels get colour 4 from layer 3, not
  // the 5 of group 62. The end point is 100 / 0.5 + 10 = 210 and 50 / 0.5 + 20 = 120.
  const std::vector<Group> line = {{0, "LINE"}, {8, "3"},   {10, "0"}, {20, "0"}, {30, "0"},
                                   {11, "100"}, {21, "50"}, {31, "0"}, {39, "7"}, {62, "5"}};
  for (const PrinterKind kind : {PrinterKind::kNec, PrinterKind::kLips}) {
    Rig rig(kind);
    rig.transform = {0.5, 10, 20};
    EXPECT_EQ(rig.Render(RenderLine, Then(line)), "ENDSEC");
    if (rig.printer.kind == PrinterKind::kNec) {
      EXPECT_EQ(rig.bytes, "PU10,20;PD;PA210,120;");
    } else {
      // LIPS takes the start as it is and the end as a distance from it. After the leading 31 come
      // 3A for 10, 41 34 for 16 + 4 = 20, then 4C 38 for 12 * 16 + 8 = 200 and 46 34 for 6 * 16 +
      // 4 = 100.
      EXPECT_EQ(Hex(rig.bytes), "31 3A 41 34 4C 38 46 34 1E");
    }
    EXPECT_EQ(rig.At(10, 20), 4);
    EXPECT_EQ(rig.At(110, 70), 4);
    EXPECT_EQ(rig.At(210, 120), 4);
    EXPECT_EQ(rig.At(110, 71), 0);
  }
}

// Layer 10 is seven above layer 3, and both come out as colour 4.
TEST(RenderLine, LayerTenGivesTheColourOfLayerThree) {
  Rig rig;
  rig.Render(RenderLine,
             Then({{0, "LINE"}, {8, "10"}, {10, "5"}, {20, "5"}, {11, "50"}, {21, "5"}}));
  EXPECT_EQ(rig.At(30, 5), 4);
}

TEST(RenderLine, LineTypePatternOnTheScreenOnly) {
  // A pattern is 16 bits, used from the highest bit down, one for each pixel, and starts again
  // after 16. For DASHED, pixels 0 to 10 are on and 11 to 15 off, then 16 is on again.
  struct {
    const char* lineType;  // nullptr: no group 6
    std::vector<int> setColumns, clearColumns;
  } kCases[] = {
      {"DASHED", {0, 5, 10, 16, 26, 32}, {11, 15, 27, 31}},  // FFE0: 11 on, 5 off
      {"DOT", {0, 16, 32}, {1, 15, 17}},                     // 8000
      {nullptr, {0, 11, 15, 99}, {}},                        // solid
      {"HIDDEN", {}, {0, 1, 50, 99}},                        // not in the table: pattern 0
  };
  for (const auto& c : kCases) {
    Rig rig;
    // FFE0 and 8000 are above the largest int16_t, so the cast keeps their bits in a negative
    // number.
    rig.AddLineType("DASHED", static_cast<int16_t>(0xFFE0));
    rig.AddLineType("DOT", static_cast<int16_t>(0x8000));
    std::vector<Group> line = {{0, "LINE"}, {8, "0"},   {10, "0"},
                               {20, "200"}, {11, "99"}, {21, "200"}};
    // Group 6 goes in second place, because Render takes the first group as the name of the
    // entity.
    if (c.lineType) line.insert(line.begin() + 1, Group{6, c.lineType});
    rig.Render(RenderLine, Then(line));
    const char* name = c.lineType ? c.lineType : "(none)";
    for (int x : c.setColumns) EXPECT_EQ(rig.At(x, 200), 1) << name << " x=" << x;
    for (int x : c.clearColumns) EXPECT_EQ(rig.At(x, 200), 0) << name << " x=" << x;
    // The printer gets one unbroken line in every case, even for HIDDEN, which leaves the screen
    // blank.
    EXPECT_EQ(rig.bytes, "PU0,200;PD;PA99,200;") << name;
  }
}

// Scale and offset are applied to a coordinate that is present. The missing groups 11 and 21
// therefore leave the end at 0,0 and not at the offset 100,100.
TEST(RenderLine, MissingGroupsLeaveZeroInPaperUnits) {
  Rig rig;
  rig.transform = {1, 100, 100};
  rig.Render(RenderLine, Then({{0, "LINE"}, {10, "10"}, {20, "20"}}));
  EXPECT_EQ(rig.bytes, "PU110,120;PD;PA0,0;");
  EXPECT_EQ(rig.At(55, 60), 0);  // no layer: colour 0
}

// No group of code 0 follows, so the renderer stops because the input ends. The 4 of the last
// group still becomes the end's y before the line is drawn.
TEST(RenderLine, TheFilesLastGroupIsStillActedOn) {
  Rig rig;
  EXPECT_EQ(
      rig.Render(RenderLine, {{0, "LINE"}, {8, "1"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}),
      "4");
  EXPECT_TRUE(rig.atEnd);
  EXPECT_EQ(rig.bytes, "PU1,2;PD;PA3,4;");
}

// Given as raw text because Group holds its code as an int and cannot express AB. The pair AB and
// FOO ends the entity as a group of code 0 would, so the 9 after it is not read and the end stays
// at 0,0.
TEST(RenderLine, ACodeThatIsNoNumberEndsTheEntity) {
  Rig rig;
  EXPECT_EQ(rig.Render(RenderLine, "  0\r\nLINE\r\n 10\r\n5\r\nAB\r\nFOO\r\n 11\r\n9\r\n"), "FOO");
  EXPECT_EQ(rig.bytes, "PU5,0;PD;PA0,0;");
}

// Each row fails at a different step: 1 / 0; 1E300 / 1e-10, beyond a double; 1.7E308 + 1.7e308,
// beyond a double although both parts fit; 1E39, above the single-precision limit of about 3.4E38;
// and layer 3E9, above 2147483647.
TEST(RenderLine, FailuresOfTheNumbers) {
  const struct {
    const char* name;
    PlotTransform transform;
    std::vector<Group> groups;
    int error;
  } kCases[] = {
      {"scale 0", {0, 0, 0}, {{0, "LINE"}, {10, "1"}}, err::kDivisionByZero},
      {"quotient overflows", {1e-10, 0, 0}, {{0, "LINE"}, {10, "1E300"}}, err::kOverflow},
      {"offset sum overflows", {1, 1.7e308, 0}, {{0, "LINE"}, {10, "1.7E308"}}, err::kOverflow},
      {"beyond single precision", {1, 0, 0}, {{0, "LINE"}, {10, "1E39"}}, err::kOverflow},
      {"layer beyond 32 bits", {1, 0, 0}, {{0, "LINE"}, {8, "3E9"}}, err::kOverflow},
  };
  for (const auto& c : kCases) {
    Rig rig;
    rig.transform = c.transform;
    EXPECT_EQ(ErrorOf([&] { rig.Render(RenderLine, Then(c.groups)); }), c.error) << c.name;
    // The error has to come before the printer gets its first byte, so that no half-drawn entity
    // is left on the paper.
    EXPECT_EQ(rig.bytes, "") << c.name;
  }
}

// The groups of the POINT are read through to the next entity, whose name is returned, but neither
// the printer nor the plane shows anything.
TEST(RenderPoint, ConsumedWithoutTrace) {
  Rig rig;
  EXPECT_EQ(
      rig.Render(RenderPoint, Then({{0, "POINT"}, {8, "1"}, {10, "5"}, {20, "5"}}, {{0, "LINE"}})),
      "LINE");
  EXPECT_EQ(rig.bytes, "");
  EXPECT_EQ(rig.SetPixels(), 0);
}

// --- CIRCLE and ARC --------------------------------------------------------------------------

TEST(RenderCircle, ScaledCentreAndRadius) {
  // The radius is divided by the scale like the centre: 100 / 2 = 50 and 50 / 2 = 25.
  Rig rig;
  rig.transform = {2, 0, 0};
  rig.AddLineType("DASHED", static_cast<int16_t>(0xFFE0));
  rig.Render(RenderCircle,
             Then({{0, "CIRCLE"}, {6, "DASHED"}, {8, "2"}, {10, "100"}, {20, "100"}, {40, "50"}}));
  EXPECT_EQ(rig.bytes, "PU50,50;PD;CI25;");
  // Drawn solid whatever the line type.
  for (auto [x, y] : {std::pair{75, 50}, {50, 75}, {25, 50}, {50, 25}}) {
    EXPECT_EQ(rig.At(x, y), 3) << x << "," << y;
  }
  EXPECT_EQ(rig.At(50, 50), 0);
}

// Layer -3 gives colour -2, which the plane refuses as it does radius -1. The empty bytes pin down
// the order too: the error is raised before anything is printed.
TEST(RenderCircle, PlaneRejectsNegativeRadiusAndColourBelowMinusOne) {
  for (auto groups : {std::vector<Group>{{0, "CIRCLE"}, {8, "1"}, {40, "-1"}},
                      std::vector<Group>{{0, "CIRCLE"}, {8, "-3"}, {40, "5"}}}) {
    Rig rig;
    EXPECT_EQ(ErrorOf([&] { rig.Render(RenderCircle, Then(groups)); }), err::kInvalidArgument);
    EXPECT_EQ(rig.bytes, "");
  }
}

// The sweep is the end minus the start, plus 360 where that is negative: from 350 to 10 it is 20.
// A printed start above 180 is lowered by 360, so 350 becomes -10 and 181 becomes -179. Angles
// above the full turn are first brought down, 400 to 40. A missing angle counts as 0, so 30
// without an end sweeps 330, and 0 to 360 sweeps 0.
TEST(RenderArc, StartAndSweepForThePrinter) {
  const struct {
    const char* start;  // nullptr: no group
    const char* end;
    double printedStart, sweep;
  } kCases[] = {
      {"350", "10", -10, 20},    {"90", "180", 90, 90},    {"270", "90", -90, 180},
      {"0", "360", 0, 0},        {"400", "30", 40, 350},   {"720", "90", 0, 90},
      {"30", nullptr, 30, 330},  {nullptr, nullptr, 0, 0}, {"-30", "15.5", -30, 45.5},
      {"181", "180", -179, 359},
  };
  for (const auto& c : kCases) {
    Rig rig(PrinterKind::kLips);
    std::vector<Group> arc = {{0, "ARC"}, {8, "1"}, {10, "300"}, {20, "200"}, {40, "100"}};
    if (c.start) arc.push_back({50, c.start});
    if (c.end) arc.push_back({51, c.end});
    rig.Render(RenderArc, Then(arc));
    // After the three leading bytes come the centre, the radius, the start and the sweep. Lips
    // writes whole numbers, so the sweep of 45.5 is compared as 45.
    EXPECT_EQ(Hex(rig.bytes), "7D 36 30 " + Lips(300) + " " + Lips(200) + " " + Lips(100) + " " +
                                  Lips(c.printedStart) + " " + Lips(c.sweep) + " 1E")
        << (c.start ? c.start : "-") << " " << (c.end ? c.end : "-");
  }
}

// The end is smaller than the start, so the arc has to run forward through 0 and cover 20 degrees.
// The three clear points would be set if it went the long way round.
TEST(RenderArc, ScreenArcAcrossZeroDegrees) {
  Rig rig;
  rig.Render(
      RenderArc,
      Then({{0, "ARC"}, {8, "3"}, {10, "320"}, {20, "200"}, {40, "100"}, {50, "350"}, {51, "10"}}));
  EXPECT_EQ(rig.At(420, 200), 4);  // 0 degrees
  EXPECT_EQ(rig.At(419, 215), 4);  // about 8.6 degrees
  EXPECT_EQ(rig.At(419, 185), 4);  // about -8.6 degrees
  EXPECT_EQ(rig.At(320, 300), 0);  // 90 degrees
  EXPECT_EQ(rig.At(220, 200), 0);  // 180 degrees
  EXPECT_EQ(rig.At(320, 100), 0);  // 270 degrees
}

// One turn is taken off at most: 721 is left at 361, which is still out of range, whereas the 720
// in the table above comes down to 360 and is accepted. An angle of -361 is not raised into range
// either.
TEST(RenderArc, AnglesBeyondTheSingleSubtractionAreRejectedByThePlane) {
  for (const char* start : {"721", "-361"}) {
    Rig rig;
    EXPECT_EQ(ErrorOf([&] {
                rig.Render(RenderArc, Then({{0, "ARC"}, {8, "1"}, {40, "1"}, {50, start}}));
              }),
              err::kInvalidArgument)
        << start;
    EXPECT_EQ(rig.bytes, "");
  }
}

// --- POLYLINE, SHAPE, BLOCK ------------------------------------------------------------------

TEST(RenderPolyline, OneLinePerSegmentInFileOrder) {
  // Reading stops at SEQEND itself and leaves its group 8 and the LINE after it unread. Three
  // vertices give two separate lines, each with its own pen-up move to the start.
  Rig rig;
  EXPECT_EQ(rig.Render(RenderPolyline,
                       {{0, "POLYLINE"}, {8, "5"},      {66, "1"},  {70, "1"},  {10, "0"},
                        {20, "0"},       {0, "VERTEX"}, {8, "1"},   {10, "0"},  {20, "0"},
                        {0, "VERTEX"},   {8, "1"},      {10, "10"}, {20, "0"},  {42, "1"},
                        {0, "VERTEX"},   {8, "1"},      {10, "10"}, {20, "10"}, {0, "SEQEND"},
                        {8, "1"},        {0, "LINE"}}),
            "SEQEND");
  // Closed flag, bulge and the polyline's own layer change nothing; no closing segment.
  EXPECT_EQ(rig.bytes, "PU0,0;PD;PA10,0;PU10,0;PD;PA10,10;");
  // Colour 2 comes from layer 1 of the vertices; layer 5 of the POLYLINE would give 6. A closing
  // segment from 10,10 to 0,0 would set the pixel at 5,5.
  EXPECT_EQ(rig.At(5, 0), 2);
  EXPECT_EQ(rig.At(10, 5), 2);
  EXPECT_EQ(rig.At(5, 5), 0);
}

// A segment takes the colour and line type of the vertex it ends at, so layer 1 of the first
// vertex shows nowhere. What a later vertex leaves out keeps the value of the end vertex before
// it. For the last one that includes y: it has no group 20, and the line still ends at 200,100.
TEST(RenderPolyline, ColourAndLineTypeOfTheEndVertexCarryOver) {
  Rig rig;
  rig.AddLineType("DASHED", static_cast<int16_t>(0xFFE0));
  rig.Render(RenderPolyline, {{0, "POLYLINE"},
                              {0, "VERTEX"},
                              {8, "1"},
                              {10, "0"},
                              {20, "0"},
                              {0, "VERTEX"},
                              {8, "4"},
                              {10, "100"},
                              {20, "0"},
                              {0, "VERTEX"},
                              {8, "6"},
                              {6, "DASHED"},
                              {10, "100"},
                              {20, "100"},
                              {0, "VERTEX"},
                              {10, "200"},
                              {0, "SEQEND"}});
  EXPECT_EQ(rig.bytes, "PU0,0;PD;PA100,0;PU100,0;PD;PA100,100;PU100,100;PD;PA200,100;");
  EXPECT_EQ(rig.At(50, 0), 5);
  EXPECT_EQ(rig.At(100, 5), 7);
  EXPECT_EQ(rig.At(100, 12), 0);   // dashed: pixels 11 to 15 of the run are off
  EXPECT_EQ(rig.At(105, 100), 7);  // no 6 or 8 on the last vertex: still colour 7, dashed
  // The pattern starts afresh with each segment, so column 112 is pixel 12 of the last line,
  // within the gap of 11 to 15.
  EXPECT_EQ(rig.At(112, 100), 0);
}

// Groups that could still draw, or end the reading later, follow the first SEQEND in both rows. If
// the renderer read past it, the bytes, the pixels or atEnd would show it.
TEST(RenderPolyline, StopsAtSeqEndInEveryPhase) {
  const struct {
    const char* name;
    std::vector<Group> groups;
  } kCases[] = {
      {"no vertex",
       {{0, "POLYLINE"},
        {8, "1"},
        {0, "SEQEND"},
        {0, "VERTEX"},
        {10, "5"},
        {0, "VERTEX"},
        {10, "9"},
        {0, "SEQEND"}}},
      {"one vertex",
       {{0, "POLYLINE"},
        {0, "VERTEX"},
        {8, "1"},
        {10, "5"},
        {20, "5"},
        {0, "SEQEND"},
        {0, "LINE"},
        {10, "7"},
        {0, "SEQEND"}}},
  };
  for (const auto& c : kCases) {
    Rig rig;
    EXPECT_EQ(rig.Render(RenderPolyline, c.groups), "SEQEND") << c.name;
    EXPECT_FALSE(rig.atEnd) << c.name;
    EXPECT_EQ(rig.bytes, "") << c.name;
    EXPECT_EQ(rig.SetPixels(), 0) << c.name;
  }
}

// A drawing cut off before SEQEND must not keep the renderer reading. A vertex broken off by the
// end still closes its segment. Its missing y is 0 and not the 6 of the first vertex, because
// values carry over from an earlier end vertex and there is none yet.
TEST(RenderPolyline, EndOfFile) {
  const struct {
    const char* name;
    std::vector<Group> groups;
    const char* bytes;
  } kCases[] = {
      {"in the polyline's groups", {{0, "POLYLINE"}, {8, "1"}, {10, "5"}}, ""},
      {"in the first vertex", {{0, "POLYLINE"}, {0, "VERTEX"}, {8, "1"}, {10, "5"}}, ""},
      {"in a later vertex",
       {{0, "POLYLINE"}, {0, "VERTEX"}, {8, "1"}, {10, "5"}, {20, "6"}, {0, "VERTEX"}, {10, "7"}},
       "PU5,6;PD;PA7,0;"},
  };
  for (const auto& c : kCases) {
    Rig rig;
    rig.Render(RenderPolyline, c.groups);
    EXPECT_TRUE(rig.atEnd) << c.name;
    EXPECT_EQ(rig.bytes, c.bytes) << c.name;
  }
}

// The LINE in group 2 is a trap: it looks like the name of an entity, but its code is not 0. The
// CIRCLE found next keeps its own groups unread.
TEST(SkipEntity, ReadsToTheNextCodeZeroGroup) {
  Rig rig;
  EXPECT_EQ(
      rig.Render(
          SkipEntity,
          {{0, "SHAPE"}, {8, "1"}, {2, "LINE"}, {10, "5"}, {20, "5"}, {0, "CIRCLE"}, {40, "1"}}),
      "CIRCLE");
  EXPECT_EQ(rig.bytes, "");
  EXPECT_EQ(rig.SetPixels(), 0);
}

// --- SOLID and TRACE -------------------------------------------------------------------------

TEST(RenderSolid, TriangleOutlinedAndFilledNothingPrinted) {
  // The third and fourth corners are the same point, which makes the shape a triangle.
  Rig rig;
  rig.Render(RenderSolid, Then({{0, "SOLID"},
                                {8, "2"},
                                {10, "0"},
                                {20, "0"},
                                {11, "100"},
                                {21, "0"},
                                {12, "0"},
                                {22, "100"},
                                {13, "0"},
                                {23, "100"}}));
  EXPECT_EQ(rig.bytes, "");
  // These points lie inside and on the edges; the ones in the next loop lie just beyond the
  // corners or past the sloping side, to show that the paint does not leak out.
  for (auto [x, y] : {std::pair{20, 20}, {33, 33}, {1, 98}, {98, 1}, {50, 0}, {0, 50}, {50, 50}}) {
    EXPECT_EQ(rig.At(x, y), 3) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{60, 60}, {101, 0}, {0, 101}, {99, 99}}) {
    EXPECT_EQ(rig.At(x, y), 0) << x << "," << y;
  }
}

// The corners are joined in file order, and C3 lies above C1 instead of above C2. The outline
// therefore crosses itself: the sloping lines C2-C3 and C4-C1 meet in the middle, and the left and
// right sides stay open.
TEST(RenderSolid, SeedOnTheOutlineOfAParallelogramPaintsNothing) {
  Rig rig;
  rig.Render(RenderSolid, Then({{0, "SOLID"},
                                {8, "2"},
                                {10, "0"},
                                {20, "0"},
                                {11, "100"},
                                {21, "0"},
                                {12, "0"},
                                {22, "100"},
                                {13, "100"},
                                {23, "100"}}));
  // Outline C1, C2, C3, C4 and back: bottom, one diagonal, top, the other diagonal.
  for (auto [x, y] : {std::pair{50, 0}, {50, 100}, {25, 75}, {25, 25}}) {
    EXPECT_EQ(rig.At(x, y), 3) << x << "," << y;
  }
  // This point is within the lower triangle of the outline, so it would be set if the fill had
  // painted there.
  EXPECT_EQ(rig.At(50, 10), 0);
  EXPECT_EQ(rig.At(10, 50), 0);
  EXPECT_EQ(rig.At(95, 50), 0);  // no edge from C2 to C4
}

// The same corners as in the SOLID test above, but here the edges go to the printer too. The last
// edge is sent from C1 to C4, where a closed walk would go from C4 back to C1.
TEST(RenderTrace, FourEdgesTheLastFromC1ToC4NotFilled) {
  Rig rig;
  rig.Render(RenderTrace, Then({{0, "TRACE"},
                                {8, "4"},
                                {10, "0"},
                                {20, "0"},
                                {11, "100"},
                                {21, "0"},
                                {12, "0"},
                                {22, "100"},
                                {13, "100"},
                                {23, "100"}}));
  EXPECT_EQ(rig.bytes,
            "PU0,0;PD;PA100,0;PU100,0;PD;PA0,100;PU0,100;PD;PA100,100;PU0,0;PD;PA100,100;");
  EXPECT_EQ(rig.At(50, 0), 5);
  EXPECT_EQ(rig.At(50, 10), 0);
}

// The third line has no length and is sent all the same. In LIPS numbers 41 30 is 16 and 30 is 0,
// so C3-C4 reads 16, 16 for the start and 0, 0 for the distance.
TEST(RenderTrace, CoincidingCornersStillFourCommands) {
  Rig rig(PrinterKind::kLips);
  rig.Render(RenderTrace, Then({{0, "TRACE"},
                                {10, "0"},
                                {20, "0"},
                                {11, "16"},
                                {21, "0"},
                                {12, "16"},
                                {22, "16"},
                                {13, "16"},
                                {23, "16"}}));
  EXPECT_EQ(Hex(rig.bytes),
            "31 30 30 41 30 30 1E "      // C1-C2
            "31 41 30 30 30 41 30 1E "   // C2-C3
            "31 41 30 41 30 30 30 1E "   // C3-C4, zero length
            "31 30 30 41 30 41 30 1E");  // C1-C4
}

// --- TEXT ------------------------------------------------------------------------------------

TEST(RenderText, BoxOfHeightTimesCharacters) {
  // Height 2.5 / 0.01 = 250, and three characters make the box 750 wide. The factor 2 in group 41
  // does not widen it, and groups 7, 72, 11 and 21 have no effect. The printer's top edge is
  // expected at 249, while the plane has it at 250.
  Rig rig;
  rig.transform = {0.01, 0, 0};
  rig.Render(RenderText, Then({{0, "TEXT"},
                               {8, "0"},
                               {10, "0"},
                               {20, "0"},
                               {40, "2.5"},
                               {1, "ABC"},
                               {50, "0"},
                               {41, "2"},
                               {7, "STANDARD"},
                               {72, "1"},
                               {11, "3"},
                               {21, "3"}}));
  EXPECT_EQ(rig.bytes,
            "PU0,0;PD;PA0,249;PU0,249;PD;PA750,249;PU750,249;PD;PA750,0;"
            "PU0,0;PD;PA750,0;");
  EXPECT_EQ(rig.At(0, 125), 1);    // left side
  EXPECT_EQ(rig.At(375, 250), 1);  // top
  EXPECT_EQ(rig.At(375, 0), 1);    // base line
  EXPECT_EQ(rig.At(375, 125), 0);
}

// Width follows characters, not bytes: the first text has four bytes and the second three, yet
// both count as two characters and give 200 at height 100. Without text the box has no width, but
// its four lines are still sent.
TEST(RenderText, DoubleByteCharactersCountOnce) {
  const struct {
    std::string text;
    const char* bytes;
  } kCases[] = {
      {"日本", "PU0,0;PD;PA0,99;PU0,99;PD;PA200,99;PU200,99;PD;PA200,0;PU0,0;PD;PA200,0;"},
      {"日A", "PU0,0;PD;PA0,99;PU0,99;PD;PA200,99;PU200,99;PD;PA200,0;PU0,0;PD;PA200,0;"},
      {"", "PU0,0;PD;PA0,99;PU0,99;PD;PA0,99;PU0,99;PD;PA0,0;PU0,0;PD;PA0,0;"},
  };
  for (const auto& c : kCases) {
    Rig rig;
    std::vector<Group> text = {{0, "TEXT"}, {8, "1"}, {40, "100"}};
    if (!c.text.empty()) text.push_back({1, c.text});
    rig.Render(RenderText, Then(text));
    EXPECT_EQ(rig.bytes, c.bytes) << test::ToUtf8(c.text);
  }
}

// At 90 degrees the base line climbs from 300,100 by 2 * 50 to 300,200, and the height reaches to
// the left, to x = 250.
TEST(RenderText, RotationNinetyStandsOnTheInsertionPointToTheLeft) {
  Rig rig(PrinterKind::kLips);
  rig.Render(
      RenderText,
      Then({{0, "TEXT"}, {8, "2"}, {10, "300"}, {20, "100"}, {40, "50"}, {50, "90"}, {1, "AB"}}));
  EXPECT_EQ(rig.At(300, 150), 3);  // base line runs upward
  EXPECT_EQ(rig.At(250, 150), 3);  // top side, one height to the left
  EXPECT_EQ(rig.At(275, 200), 3);  // right side (the end of the base line)
  EXPECT_EQ(rig.At(275, 100), 3);  // left side
  EXPECT_EQ(rig.At(350, 150), 0);
  EXPECT_EQ(rig.At(275, 150), 0);

  // Calls the outline function directly to check corners finer than a pixel can show. In order
  // they are the insertion point, the top at the start, the top at the end and the end of the base
  // line.
  const TextOutline box = TextOutlineOf(300, 100, 50, 90, 2, TextOutlineFor::kPlane);
  EXPECT_EQ(box.x1, 300);
  EXPECT_EQ(box.y1, 100);
  // 90 / 57.3 and QuarterTurn both fall a little short of a right angle.
  EXPECT_NEAR(box.x3, 250, 0.01);
  // The tolerance is tight on purpose: with exact right angles this corner would be at y = 100,
  // which is 0.0456 off and would fail.
  EXPECT_NEAR(box.y3, 100.0456, 0.001);
  EXPECT_NEAR(box.x5, 250.0116, 0.001);
  EXPECT_NEAR(box.y5, 200.0456, 0.001);
  EXPECT_NEAR(box.x7, 300.0116, 0.001);
  EXPECT_NEAR(box.y7, 200, 0.001);
}

// The default is in drawing units and scaled like group 40: 1.0 / 0.01 = 100. A height of 0 and a
// missing group 40 are treated alike. While the default itself is still 0, the box shrinks to a
// point, yet four commands go out.
TEST(RenderText, HeightZeroTakesTheDefaultTextHeight) {
  const struct {
    const char* name;
    std::vector<Group> groups;
    double defaultHeight;
    const char* bytes;
  } kCases[] = {
      {"height 0",
       {{0, "TEXT"}, {40, "0"}, {1, "A"}},
       1.0,
       "PU0,0;PD;PA0,99;PU0,99;PD;PA100,99;PU100,99;PD;PA100,0;PU0,0;PD;PA100,0;"},
      {"no group 40",
       {{0, "TEXT"}, {1, "A"}},
       1.0,
       "PU0,0;PD;PA0,99;PU0,99;PD;PA100,99;PU100,99;PD;PA100,0;PU0,0;PD;PA100,0;"},
      {"no default yet",
       {{0, "TEXT"}, {1, "A"}},
       0.0,
       "PU0,0;PD;PA0,0;PU0,0;PD;PA0,0;PU0,0;PD;PA0,0;PU0,0;PD;PA0,0;"},
  };
  for (const auto& c : kCases) {
    Rig rig;
    rig.transform = {0.01, 0, 0};
    rig.defaultTextHeight = c.defaultHeight;
    rig.Render(RenderText, Then(c.groups));
    EXPECT_EQ(rig.bytes, c.bytes) << c.name;
  }
}

// The box still has to appear on the plane: for one character of height 100 the base line runs
// from 0 to 100, and its middle is checked.
TEST(RenderText, NulPrinterDrawsOnTheScreenOnly) {
  Rig rig(PrinterKind::kNul);
  rig.Render(RenderText, Then({{0, "TEXT"}, {8, "1"}, {40, "100"}, {1, "A"}}));
  EXPECT_EQ(rig.bytes, "");
  EXPECT_EQ(rig.At(50, 0), 2);
}

}  // namespace
}  // namespace mz
