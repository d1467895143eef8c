// The file selector inside the real program (the header report of main-menu item 2), driven
// through the headless machine; the screen dump at the end of the key script shows the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exit_codes.hpp"
#include "tests/console/file_selector_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

class SelectorRun {
 public:
  SelectorRun() {
    s.WriteSettings(
        {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\OUT\\", "PRINTER=NUL"});
    fs::create_directories(s.dir() / "OUT");
    fs::create_directories(s.dir() / "DXF");
  }
  void Drawing(const std::string& relative, int year, int month, int day) {
    s.Write(relative, "  0\r\nEOF\r\n");
    test::SetFileTime(s.dir() / relative, {year, month, day});
  }
  // Rows 1 to 22 of the screen at the end of the script against the expected Shift JIS rows.
  void ExpectList(const test::RunResult& r, const std::vector<std::string>& rows) {
    ASSERT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
    std::vector<std::string> screen = r.ScreenLines();
    ASSERT_GE(screen.size(), 22u) << r.screen;
    for (int row = 1; row <= 22; ++row) {
      std::string expected = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
      if (!screen[row - 1].empty() && screen[row - 1].back() == '\r') screen[row - 1].pop_back();
      EXPECT_EQ(screen[row - 1], ToUtf8(test::ScreenRow(expected))) << "row " << row;
    }
  }
  test::Scenario s;
};

const char kDriveC[] = "<< C: >>            ドライブ";
const char kParent[] = "<親          >      ディレクトリー";
const char kSub[] = "<SUB         >      ディレクトリー";

TEST(SelectorRun, IntoSubdirectoryAndBackWithParent) {
  SelectorRun run;
  run.Drawing("DXF/A.DXF", 1992, 5, 7);
  run.Drawing("DXF/SUB/S1.DXF", 2001, 11, 30);
  // Into SUB: its list holds the parent and S1.
  test::RunResult r = run.s.Run("2 ENTER DOWN ENTER");
  std::vector<std::string> sub(22, "");
  sub[0] = kDriveC, sub[1] = kParent, sub[2] = "S1               01/11/30";
  sub[21] = "現在のディレクトリー = C:\\DXF\\SUB\\";
  run.ExpectList(r, sub);
  // Back with the parent line: C:\DXF\ again.
  r = run.s.Run("2 ENTER DOWN ENTER DOWN ENTER");
  std::vector<std::string> dxf(22, "");
  dxf[0] = kDriveC, dxf[1] = kSub, dxf[2] = kParent, dxf[3] = "A                92/ 5/ 7";
  dxf[21] = "現在のディレクトリー = C:\\DXF\\";
  run.ExpectList(r, dxf);
}

TEST(SelectorRun, PageDownOver25And40Lines) {
  struct {
    int files;  // with the drive and the parent line: files + 2 lines
    int top;    // first line shown after page-down
  } kCases[] = {{23, 6}, {38, 11}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.files);
    SelectorRun run;
    std::vector<std::string> lines = {kDriveC, kParent};
    char name[32], line[64];
    for (int i = 1; i <= c.files; ++i) {
      std::snprintf(name, sizeof name, "DXF/F%02d.DXF", i);
      run.Drawing(name, 1990 + i % 10, 1 + i % 12, 1 + i % 28);
      std::snprintf(line, sizeof line, "F%02d              %02d/%2d/%2d", i, (90 + i % 10) % 100,
                    1 + i % 12, 1 + i % 28);
      lines.push_back(line);
    }
    test::RunResult r = run.s.Run("2 ENTER PGDN");
    std::vector<std::string> rows(lines.begin() + c.top - 1, lines.begin() + c.top + 19);
    rows.resize(22);
    rows[21] = "現在のディレクトリー = C:\\DXF\\";
    run.ExpectList(r, rows);
  }
}

TEST(SelectorRun, ChoosingAFileRunsTheJobOnIt) {
  SelectorRun run;
  run.Drawing("DXF/SUB/S1.DXF", 2001, 11, 30);
  run.s.Write("DXF/SUB/S1.DXF",
              "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  test::RunResult r = run.s.Run("2 ENTER DOWN ENTER DOWN DOWN ENTER ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_TRUE(run.s.Exists("OUT/S1.HED")) << r.screen;
}

}  // namespace
}  // namespace mz
