#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hardcopy/section_walk.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "tests/hardcopy/hardcopy_rig.hpp"

namespace mz {
namespace {

using test::Group;
using test::HardCopyRig;
using test::Hex;

int ErrorOf(auto&& f) {
  try {
    f();
  } catch (const ProgramError& e) {
    return e.number;
  }
  return 0;
}

std::string Lips(double value) {
  LipsDigits digits;
  EncodeLipsNumber(value, digits);
  std::string out;
  for (int k = digits.count; k >= 1; --k) out.push_back(static_cast<char>(digits.digit[k]));
  return out;
}

const std::string kNecStart = "\x1b" "c1\x1c" "d240.\x1c" "fLC0.\x1cYIN;IP;SC35000,0,0,27500;";
const std::string kNecEnd = "\x1cZ\x0c\x0d\x1b" "c1";
const std::string kLipsStart =
    "\x1b\x63\x1b\x3c\x1b\x5b\x26\x7d\x20\x40\x21\x1e\x23\x1e\x21\x30\x22\x31\x1e\x24\x1e\x28\x30"
    "\x30\x62\x4b\x38\x5a\x76\x3c\x1e";
const std::string kLipsEnd = "\x25\x1e\x7d\x70\x1e\x0c\x0d";

// --- The plot transform ----------------------------------------------------------------------

TEST(ComputePlotTransform, ExtentsFillThePaper) {
  const struct {
    const char* name;
    Extents extents;  // maxX, maxY, minX, minY
    int32_t width, height;
    double scale, offsetX, offsetY;
  } kCases[] = {
      {"A3 exact", {350, 275, 0, 0}, 35000, 27500, 350.0 / 35000, 0, 0},
      {"wider", {1000, 500, 0, 0}, 27500, 17500, 1000.0 / 27500, 0, 0},
      {"higher", {200, 150, 100, 50}, 27500, 17500, 100.0 / 17500, -100 / (100.0 / 17500),
       -50 / (100.0 / 17500)},
      {"nothing measured mirrors", {-30000, -30000, 30000, 30000}, 35000, 27500,
       -60000.0 / 35000, -30000 / (-60000.0 / 35000), -30000 / (-60000.0 / 35000)},
  };
  for (const auto& c : kCases) {
    PlotTransform t = ComputePlotTransform(c.extents, c.width, c.height);
    EXPECT_EQ(t.scale, c.scale) << c.name;
    EXPECT_EQ(t.offsetX, c.offsetX) << c.name;
    EXPECT_EQ(t.offsetY, c.offsetY) << c.name;
  }
  // The corners of the third case reach the paper's (0, 0) and (17500, 17500).
  PlotTransform t = ComputePlotTransform({200, 150, 100, 50}, 27500, 17500);
  EXPECT_NEAR(100 / t.scale + t.offsetX, 0, 1e-9);
  EXPECT_NEAR(50 / t.scale + t.offsetY, 0, 1e-9);
  EXPECT_NEAR(200 / t.scale + t.offsetX, 17500, 1e-9);
  EXPECT_NEAR(150 / t.scale + t.offsetY, 17500, 1e-9);
}

TEST(ComputePlotTransform, Failures) {
  EXPECT_EQ(ErrorOf([] { ComputePlotTransform({5, 5, 5, 5}, 35000, 27500); }),
            err::kDivisionByZero);
  EXPECT_EQ(ErrorOf([] { ComputePlotTransform({1e308, 0, -1e308, 0}, 35000, 27500); }),
            err::kOverflow);
  // No width, a tiny height, far from the origin: the offset quotient overflows.
  EXPECT_EQ(ErrorOf([] { ComputePlotTransform({1e300, 1e-300, 1e300, 0}, 35000, 27500); }),
            err::kOverflow);
}

// --- The drawing run -------------------------------------------------------------------------

// The commands of tests/data/hardcopy/all_entities.dxf (scale 2, offsets 0) on NEC.
const std::string kAllEntitiesNec =
    "PU0,0;PD;PA35000,27500;"                  // LINE
    "PU10000,10000;PD;CI1000;"                 // CIRCLE
    "PU21000,10000;PD;AA20000,10000,90;"       // ARC 0 to 90
    "PU0,0;PD;PA1000,0;PU1000,0;PD;PA0,1000;"  // TRACE
    "PU0,1000;PD;PA1000,1000;PU0,0;PD;PA1000,1000;"
    "PU500,500;PD;PA500,599;PU500,599;PD;PA700,599;"  // TEXT, default height 200
    "PU700,599;PD;PA700,500;PU500,500;PD;PA700,500;"
    "PU5000,0;PD;PA6000,1000;";  // POLYLINE

TEST(HardCopy, EveryEntityKindOnNec) {
  HardCopyRig rig("NEC");
  rig.PutFixture("ALL", test::TestDataPath("hardcopy/all_entities.dxf"));
  rig.Run();
  EXPECT_EQ(rig.bytes, kNecStart + kAllEntitiesNec + kNecEnd) << test::ToUtf8(rig.bytes);
  EXPECT_EQ(rig.program.plotTransform.scale, 2);
  EXPECT_EQ(rig.program.lineTypeTable.count, 2);
  EXPECT_EQ(rig.lastKey, "");
  const Extents& e = rig.program.measures.drawingExtents;
  EXPECT_EQ(e.maxX, 0);
  EXPECT_EQ(e.maxY, 0);
  EXPECT_EQ(e.minX, 0);
  EXPECT_EQ(e.minY, 0);
}

TEST(HardCopy, EveryEntityKindOnLips) {
  HardCopyRig rig("LIPS");
  rig.PutFixture("ALL", test::TestDataPath("hardcopy/all_entities.dxf"));
  rig.Run();
  auto line = [](double x1, double y1, double x2, double y2) {
    return "\x31" + Lips(x1) + Lips(y1) + Lips(x2 - x1) + Lips(y2 - y1) + "\x1e";
  };
  // The text box as the printer forms it: 100 high, two characters, rotation 0.
  const double x3 = std::cos(kQuarterTurn) * 100 + 500, y3 = std::sin(kQuarterTurn) * 100 + 500;
  const double x5 = 100.0 * 2 + x3;
  std::string expected = kLipsStart + line(0, 0, 35000, 27500) +
                         "\x35" + Lips(10000) + Lips(10000) + Lips(1000) + "\x1e" +
                         "\x7d\x36\x30" + Lips(20000) + Lips(10000) + Lips(1000) + Lips(0) +
                         Lips(90) + "\x1e" + line(0, 0, 1000, 0) + line(1000, 0, 0, 1000) +
                         line(0, 1000, 1000, 1000) + line(0, 0, 1000, 1000) +
                         line(500, 500, x3, y3) + line(x3, y3, x5, y3) + line(x5, y3, 700, 500) +
                         line(500, 500, 700, 500) + line(5000, 0, 6000, 1000) + kLipsEnd;
  EXPECT_EQ(Hex(rig.bytes), Hex(expected));
}

TEST(HardCopy, ThePaperFillsThePlane) {
  HardCopyRig rig("NUL");
  rig.PutFixture("ALL", test::TestDataPath("hardcopy/all_entities.dxf"));
  rig.Run();
  EXPECT_EQ(rig.bytes, "");
  const GraphicsPlane& plane = rig.machine.plane;
  EXPECT_EQ(plane.Pixel(639, 0), 2);    // the LINE to the upper right corner, layer 1
  EXPECT_EQ(plane.Pixel(213, 266), 2);  // a third of the way from the lower left corner
  EXPECT_EQ(plane.Pixel(213, 265), 0);
  // The SOLID: paper (30000, 1000)-(34000, 1000)-(30000, 5000), filled in colour 6.
  EXPECT_EQ(plane.Pixel(560, 370), 6);
  EXPECT_EQ(plane.Pixel(600, 330), 0);
  // The message line shows the work in progress (the job writes its end message itself).
  EXPECT_EQ(rig.machine.text.RowBytes(23).substr(0, 18), " 処  理  中・・・ ");
}

TEST(HardCopy, EscTypedAheadEndsTheWalkAfterTheCurrentEntity) {
  for (const char* kind : {"NEC", "LIPS"}) {
    HardCopyRig rig(kind);
    rig.PutFixture("FIVE", test::TestDataPath("hardcopy/five_lines.dxf"));
    rig.Run(key::kEsc);
    EXPECT_EQ(rig.lastKey, key::kEsc) << kind;
    if (rig.program.settings.printer == "NEC") {
      EXPECT_EQ(rig.bytes, kNecStart + "PU0,0;PD;PA35000,0;" + kNecEnd);
    } else {
      EXPECT_EQ(Hex(rig.bytes),
                Hex(kLipsStart + "\x31" + Lips(0) + Lips(0) + Lips(35000) + Lips(0) + "\x1e" +
                    kLipsEnd));
    }
    EXPECT_EQ(rig.program.measures.drawingExtents.maxX, 0) << kind;
  }
}

TEST(HardCopy, OnlyInsertsDrawNothing) {
  HardCopyRig rig("NEC");
  rig.PutFixture("INS", test::TestDataPath("hardcopy/only_inserts.dxf"));
  rig.Run();
  EXPECT_EQ(rig.bytes, kNecStart + kNecEnd);
  EXPECT_EQ(rig.SetPixels(), 0);
}

TEST(HardCopy, SectionWalk) {
  const std::vector<Group> kLine = {{0, "LINE"}, {8, "1"}, {10, "0"}, {20, "0"}, {11, "700"},
                                    {21, "550"}};
  auto join = [](std::vector<std::vector<Group>> parts) {
    std::vector<Group> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return test::Dxf(all);
  };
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
       join({{{0, "SECTION"}, {2, "OBJECTS"}, {0, "SECTION"}, {2, "ENTITIES"}}, kLine,
             {{0, "ENDSEC"}, {0, "EOF"}}}),
       "PU0,0;PD;PA35000,27500;", 0},
      {"BLOCKS skipped to ENDSEC",
       join({{{0, "SECTION"}, {2, "BLOCKS"}, {0, "SECTION"}, {2, "ENTITIES"}}, kLine,
             {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}, kLine,
             {{0, "ENDSEC"}, {0, "EOF"}}}),
       "PU0,0;PD;PA35000,27500;", 0},
      {"the walk goes on after ENDSEC without EOF", join({{{0, "SECTION"}, {2, "ENTITIES"}}, kLine}),
       "PU0,0;PD;PA35000,27500;", 0},
      {"ENTITIES as the last group", join({kLine, {{0, "SECTION"}, {2, "ENTITIES"}}}), "", 0},
      {"SECTION as the last group", join({kLine, {{0, "SECTION"}}}), "", err::kInputPastEnd},
      {"an empty ENTITIES at the end", join({kLine, {{0, "SECTION"}, {2, "ENTITIES"},
                                                     {0, "ENDSEC"}}}),
       "", err::kInputPastEnd},
  };
  for (const auto& c : kCases) {
    HardCopyRig rig("NEC");
    rig.Put("W", c.text);
    EXPECT_EQ(ErrorOf([&] { rig.Run(); }), c.error) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(rig.bytes, kNecStart + c.commands + kNecEnd) << c.name;
    }
  }
}

TEST(HardCopy, ExtentsOfOnePointAreADivisionByZero) {
  HardCopyRig rig("NEC");
  rig.Put("P", test::Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {10, "5"}, {20, "5"},
                          {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_EQ(ErrorOf([&] { rig.Run(); }), err::kDivisionByZero);
  EXPECT_EQ(rig.bytes, kNecStart);  // the job was begun; nothing is drawn
  EXPECT_EQ(rig.SetPixels(), 0);
}

TEST(HardCopy, EveryCorpusDrawingRunsThrough) {
  for (const auto& path : test::CorpusDrawings()) {
    HardCopyRig rig("NEC");
    rig.PutFixture("CORPUS", path);
    int error = 0;
    try {
      rig.Run();
    } catch (const ProgramError& e) {
      error = e.number;
    }
    SCOPED_TRACE(path.filename().string() + " error " + std::to_string(error));
    if (error == 0) {
      ASSERT_GE(rig.bytes.size(), kNecStart.size() + kNecEnd.size());
      EXPECT_EQ(rig.bytes.substr(0, kNecStart.size()), kNecStart);
      EXPECT_EQ(rig.bytes.substr(rig.bytes.size() - kNecEnd.size()), kNecEnd);
    }
  }
}

}  // namespace
}  // namespace mz
