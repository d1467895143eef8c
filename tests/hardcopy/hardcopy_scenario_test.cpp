// Main-menu item 1 through the headless program: the printer file, the screen and the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dump.hpp"
#include "platform/exit_codes.hpp"
#include "tests/hardcopy/streams.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::Hex;
using test::kAllEntitiesNec;
using test::kLipsEnd;
using test::kLipsStart;
using test::kNecEnd;
using test::kNecStart;

const std::string kFinished = "終了しました。何かキーを押して下さい。";

// A run with C:\DXF\A.DXF as the only drawing and the printer bytes going to PRINTER.OUT.
class HardCopyScenario {
 public:
  HardCopyScenario(const std::string& printer, const std::string& drawing) {
    s.WriteSettings({"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\DXF\\",
                     "PRINTER=" + printer});
    s.Write("DXF/A.DXF", drawing);
    s.options.push_back("--printer=" + (s.dir() / "PRINTER.OUT").string());
  }
  // Item 1, then in the selector drive C:, "親", A (the walk runs), then the given tokens.
  test::RunResult Run(const std::string& after = "") {
    return s.Run("1 ENTER DOWN DOWN ENTER " + after);
  }
  std::string Printed() const { return s.Exists("PRINTER.OUT") ? s.Read("PRINTER.OUT") : ""; }
  test::Scenario s;
};

std::string Fixture(const char* name) {
  return test::ReadFile(test::TestDataPath(std::string("hardcopy/") + name));
}

bool ShowsFinished(const test::RunResult& r) {
  return r.screen.find(test::ToUtf8(kFinished)) != std::string::npos;
}

TEST(HardCopyScenario, ExactStreamsOnNecAndLips) {
  const struct {
    const char* printer;
    std::string stream;
  } kCases[] = {
      {"NEC", kNecStart + kAllEntitiesNec + kNecEnd},
      {"LIPS", kLipsStart + test::AllEntitiesLips() + kLipsEnd},
  };
  for (const auto& c : kCases) {
    HardCopyScenario run(c.printer, Fixture("all_entities.dxf"));
    test::RunResult r = run.Run();
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.printer << r.err;
    EXPECT_TRUE(ShowsFinished(r)) << c.printer << "\n" << r.screen;
    EXPECT_EQ(Hex(run.Printed()), Hex(c.stream)) << c.printer;
  }
}

TEST(HardCopyScenario, AKeyAfterTheEndReturnsToTheMenu) {
  HardCopyScenario run("NEC", Fixture("all_entities.dxf"));
  test::RunResult r = run.Run("ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_FALSE(ShowsFinished(r));
  EXPECT_NE(r.screen.find(test::ToUtf8("1.  図面のハードコピー")), std::string::npos) << r.screen;
  EXPECT_EQ(run.Printed(), kNecStart + kAllEntitiesNec + kNecEnd);
}

TEST(HardCopyScenario, PlanePixelsOfPatternFillAndArc) {
  HardCopyScenario run("NUL", Fixture("plane_checks.dxf"));
  test::RunResult r = run.Run();
  ASSERT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_TRUE(ShowsFinished(r)) << r.screen;
  EXPECT_EQ(run.Printed(), "");
  std::vector<uint8_t> plane = ReadPlanePng(r.planePng);
  auto at = [&](int x, int y) { return static_cast<int>(plane[y * 640 + x]); };
  const struct {
    const char* what;
    int x, y, colour;
  } kPixels[] = {
      // The dashed LINE on layer 1 across row 240: 11 pixels on, 5 off.
      {"dash", 5, 240, 2},
      {"gap", 13, 240, 0},
      {"next dash", 21, 240, 2},
      {"next gap", 29, 240, 0},
      {"beside the line", 5, 239, 0},
      // The SOLID on layer 5, filled in colour 6.
      {"inside the solid", 450, 335, 6},
      {"corner of the solid", 401, 358, 6},
      {"beyond its long edge", 590, 290, 0},
      // The ARC on layer 3 from 350 to 10 degrees, centre (200, 320), radius 60 pixels.
      {"arc at 0 degrees", 260, 320, 4},
      {"no arc at 90", 200, 260, 0},
      {"no arc at 180", 140, 320, 0},
      {"no arc at 270", 200, 380, 0},
  };
  for (const auto& p : kPixels) EXPECT_EQ(at(p.x, p.y), p.colour) << p.what;
}

TEST(HardCopyScenario, EscTypedAheadDuringTheWalkStillEndsTheJob) {
  HardCopyScenario run("NEC", Fixture("five_lines.dxf"));
  // The data check polls six times on this drawing (five LINEs and ENDSEC) and takes the six
  // "a"; the walk's first poll, after the first LINE, takes the ESC.
  test::RunResult r = run.Run("+a +a +a +a +a +a +ESC");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_TRUE(ShowsFinished(r)) << r.screen;
  EXPECT_EQ(run.Printed(), kNecStart + "PU0,0;PD;PA35000,0;" + kNecEnd);
}

TEST(HardCopyScenario, EscDuringTheDataCheckPrintsNothing) {
  HardCopyScenario run("NEC", Fixture("five_lines.dxf"));
  test::RunResult r = run.Run("+a +ESC");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_FALSE(ShowsFinished(r));
  EXPECT_NE(r.screen.find(test::ToUtf8("1.  図面のハードコピー")), std::string::npos) << r.screen;
  EXPECT_EQ(run.Printed(), "");
}

TEST(HardCopyScenario, OnlyInsertsDrawNothing) {
  HardCopyScenario run("NEC", Fixture("only_inserts.dxf"));
  test::RunResult r = run.Run();
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_TRUE(ShowsFinished(r)) << r.screen;
  EXPECT_EQ(run.Printed(), kNecStart + kNecEnd);
  std::vector<uint8_t> plane = ReadPlanePng(r.planePng);
  EXPECT_EQ(std::count(plane.begin(), plane.end(), 0), 640 * 400);
}

TEST(HardCopyScenario, EveryCorpusDrawingWithTheNecSink) {
  for (const fs::path& drawing : test::CorpusDrawings()) {
    SCOPED_TRACE(drawing.filename().string());
    HardCopyScenario run("NEC", test::ReadFile(drawing));
    test::RunResult r = run.Run();
    ASSERT_EQ(r.exitCode, kExitScriptUsedUp) << r.err << r.screen;
    const std::string printed = run.Printed();
    if (ShowsFinished(r)) {
      ASSERT_GE(printed.size(), kNecStart.size() + kNecEnd.size());
      EXPECT_EQ(printed.substr(0, kNecStart.size()), kNecStart);
      EXPECT_EQ(printed.substr(printed.size() - kNecEnd.size()), kNecEnd);
    } else {
      // The error handler reported a failure and waits for its key.
      EXPECT_NE(r.screen.find(test::ToUtf8("何かキーを押して下さい。")), std::string::npos)
          << r.screen;
    }
  }
}

}  // namespace
}  // namespace mz
