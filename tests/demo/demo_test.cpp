// The demo folder as scripts/run-demo.sh runs it without a terminal: DEMO.KEY prints a hard
// copy through the virtual plotter (PRINTER=NEC in its MIZARO.SET) and saves the plane's
// picture, then writes the header report of the same drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dump.hpp"
#include "platform/exit_codes.hpp"
#include "platform/screen.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;

int PdfPages(const std::string& pdf) {
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

TEST(Demo, ScriptPrintsAPageSavesThePlaneAndWritesTheReport) {
  test::Scenario s;
  fs::copy(MIZARO_DEMO_DIR, s.dir(), fs::copy_options::recursive);
  const fs::path page = s.dir() / "hardcopy.pdf";
  s.options.push_back("--printer=plot:" + page.string());
  const test::RunResult r = s.Run(s.Read("DEMO.KEY"));
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp)
      << r.err;  // the script is used up at the report's last prompt
  EXPECT_EQ(r.err, "");

  EXPECT_NE(s.Read("hardcopy.txt").find(test::ToUtf8("終了しました。何かキーを押して下さい。")),
            std::string::npos)
      << s.Read("hardcopy.txt");
  ASSERT_TRUE(s.Exists("hardcopy.pdf"));
  EXPECT_EQ(PdfPages(s.Read("hardcopy.pdf")), 1);
  EXPECT_EQ(s.Read("hardcopy.pdf.prn")
                .rfind("\x1b"
                       "c1",
                       0),
            0u)
      << "an NEC job";
  // The plane's picture shows the drawing: it is not that of an empty plane.
  const fs::path empty = s.dir() / "empty.png";
  WritePlanePng(GraphicsPlane(), empty);
  EXPECT_NE(s.Read("hardcopy.png"), test::ReadFile(empty));

  EXPECT_TRUE(s.Exists("OUT/FLANGE.HED"));
  EXPECT_NE(r.screen.find(test::ToUtf8("C:\\DXF\\FLANGE.DXF のヘッダー部分の出力")),
            std::string::npos)
      << r.screen;
}

}  // namespace
}  // namespace mz
