// The header report: the scale table on its own, and whole runs of the program (main-menu item
// 2) through the headless machine, comparing the ".HED" file byte for byte and the screen.
#include "report/header_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "platform/exit_codes.hpp"
#include "report/header_report_internal.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

// Lines joined with CR LF, each line ended.
using test::Lines;

// Each size takes the previous short side as its long side and half the previous long side as its
// short side: from A0, 1192 x 840, comes A1 with 840 x 596, since 1192 / 2 = 596. The A3 short
// side is therefore 298 and not the usual 297, and the scale cases below depend on that one unit.
TEST(ReferencePaperSizes, BuiltByHalvingFromA0) {
  auto sizes = report::ReferencePaperSizes();
  const int16_t expected[5][2] = {{1192, 840}, {840, 596}, {596, 420}, {420, 298}, {298, 210}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sizes[i].longSide, expected[i][0]) << "A" << i;
    EXPECT_EQ(sizes[i].shortSide, expected[i][1]) << "A" << i;
  }
}

// The area spans from the smaller of the two minimums to the larger of the two maximums. Its width
// is divided by the long side of a sheet and its height by the short side; the larger whole
// quotient is the denominator, at least 1. For 2000 x 1000 on A4, 2000 / 298 gives 6 and 1000 /
// 210 gives 4, so the scale is 1/6.
TEST(ScaleDenominators, Table) {
  struct {
    const char* name;
    report::HeaderArea area;
    std::array<int16_t, 5> expected;
  } kCases[] = {
      {"A3 sheet: 297 / 298 floors to 0, at least 1",
       {0, 0, 420, 297, 0, 0, 420, 297},
       {1, 1, 1, 1, 1}},
      {"whole part of each quotient, the larger one",
       {0, 0, 2000, 1000, 0, 0, 2000, 1000},
       {1, 2, 3, 4, 6}},
      {"nothing in the header", {}, {1, 1, 1, 1, 1}},
      {"limits beyond the extents widen the area",
       {0, 0, 10, 10, -5.5, 0, 1200, 900},
       {1, 1, 2, 3, 4}},
      {"the height decides when it is the larger quotient",
       {0, 0, 100, 4200, 0, 0, 0, 0},
       {5, 7, 10, 14, 20}},
      {"inverted area gives negative quotients, raised to 1",
       {10, 10, 0, 0, 10, 10, 0, 0},
       {1, 1, 1, 1, 1}},
      {"largest denominator that fits 16 bits",
       {0, 0, 298.0 * 32767 + 297, 0, 0, 0, 0, 0},
       {8191, 11624, 16383, 23249, 32767}},
  };
  for (const auto& c : kCases) {
    // The largest width here is 9764863: over 298 it is just short of 32768 and drops to 32767.
    // One unit more overflows in the next test.
    EXPECT_EQ(report::ScaleDenominators(c.area), c.expected) << c.name;
  }
}

// The 16-bit range applies to the quotient before it is raised to 1, so a huge negative one is an
// overflow too, while the small negative ones of the inverted area above become 1. A width of 298
// * 32768 over the A4 long side is exactly 32768, the first value int16_t cannot hold.
TEST(ScaleDenominators, QuotientBeyond16BitsIsOverflow) {
  struct {
    const char* name;
    report::HeaderArea area;
  } kCases[] = {
      {"width", {0, 0, 298.0 * 32768, 0, 0, 0, 0, 0}},
      {"negative height", {0, 1e9, 0, 0, 0, 1e9, 0, 0}},
      {"width overflowing to infinity", {-1.7e308, 0, 1.7e308, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(test::ErrorOf([&] { report::ScaleDenominators(c.area); }), err::kOverflow) << c.name;
  }
}

// A run of the program with C:\DXF\A.DXF as the only drawing and C:\OUT\ as the output.
class ReportScenario {
 public:
  // Write makes the DXF folder by itself, but nothing is put into OUT before the run, so that
  // folder has to be created here.
  explicit ReportScenario(std::string_view drawing) {
    s.WriteSettings(
        {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\OUT\\", "PRINTER=NUL"});
    s.Write("DXF/A.DXF", drawing);
    fs::create_directories(s.dir() / "OUT");
  }
  // Item 2, then in the selector: drive C:, "親", A; then the given keys.
  test::RunResult Run(std::string_view after = "ENTER") {
    // These keys never choose the menu's end item, so a run stops when a wait finds the script
    // empty, and the tests expect kExitScriptUsedUp. The default ENTER answers the wait after the
    // report; an empty string stops at that wait and keeps the report screen in the dump.
    return s.Run("2 ENTER DOWN DOWN ENTER " + std::string(after));
  }
  test::Scenario s;
};

const std::string kHeaderStart = Lines({"  0", "SECTION", "  2", "HEADER"});
const std::string kHeaderEnd = Lines(
    {"  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8",    "0",   " 10",
     "1",   " 20",    "2",   " 11",     "3",   " 21",      "4",   "  0",  "ENDSEC", "  0", "EOF"});

const std::string kTableHead =
    Lines({"", "参考の用紙サイズと縮尺", "サイズ :     A0      A1      A2      A3      A4"});

TEST(HeaderReportRun, ReportFiles) {
  struct {
    const char* name;
    // A portrait drawing is not turned to fit the sheet: for 840 x 1192 on A3 the width gives 840
    // / 420 = 2 and the height 1192 / 298 = 4, so the row shows 4.
    std::string header;  // the groups of the HEADER section
    // A point takes two groups, whatever the second one is. After $EXTMAX with only a 10 group,
    // the 9 group naming $DIMTXT is used up as the second coordinate, so $DIMTXT is not reported.
    // The table has three places for a denominator; 1192000 / 1192 = 1000 needs four and follows a
    // %.
    std::string report;  // the whole ".HED" file
  } kCases[] = {
      {"every variable, values as read, limits widening the area",
       Lines({"  9", "$ACADVER",  "  1", "AC1009",  "  9", "$EXTMIN",  " 10", "-5.5",
              " 20", "  3  ",     "  9", "$EXTMAX", " 10", "420",      " 20", "297",
              "  9", "$LIMMIN",   " 10", "0",       " 20", "0",        "  9", "$LIMMAX",
              " 10", "1200.0",    " 20", "9E2",     "  9", "$ANGBASE", " 50", "90.0",
              "  9", "$ANGDIR",   " 70", "     1",  "  9", "$DIMTXT",  " 40", "2.5",
              "  9", "$TEXTSIZE", " 40", "3.5"}),
       Lines({"図形範囲の左下Ｘ座標 : -5.5", "図形範囲の左下Ｙ座標 : 3",
              "図形範囲の右上Ｘ座標 : 420", "図形範囲の右上Ｙ座標 : 297",
              "図面範囲の左下Ｘ座標 : 0", "図面範囲の左下Ｙ座標 : 0",
              "図面範囲の右上Ｘ座標 : 1200.0", "図面範囲の右上Ｙ座標 : 9E2",
              "角度の測定始点（０度は３時の方向）: 90.0", "角度の測定方向は、右回り",
              "デフォルトの寸法文字高さ : 2.5", "デフォルトの文字高さ : 3.5"}) +
           kTableHead + Lines({"縮  尺 :   1/  1   1/  1   1/  2   1/  3   1/  4"})},
      {"no reported variable: only the table, every denominator 1",
       Lines({"  9", "$ACADVER", "  1", "AC1009", "  9", "$INSBASE", " 10", "0.0", " 20", "0.0"}),
       kTableHead + Lines({"縮  尺 :   1/  1   1/  1   1/  1   1/  1   1/  1"})},
      {"Y before X, header order kept, ANGDIR 0, ANGBASE under another code",
       Lines({"  9", "$EXTMAX", " 20", "1000", " 10", "2000",    "  9", "$ANGBASE", " 40", "5",
              "  9", "$ANGDIR", " 70", "0",    "  9", "$EXTMIN", " 20", "0",        " 10", "0"}),
       Lines({"図形範囲の右上Ｙ座標 : 1000", "図形範囲の右上Ｘ座標 : 2000",
              "角度の測定方向は、左回り", "図形範囲の左下Ｙ座標 : 0", "図形範囲の左下Ｘ座標 : 0"}) +
           kTableHead + Lines({"縮  尺 :   1/  1   1/  2   1/  3   1/  4   1/  6"})},
      {"3D points: the 30 group is passed over; ANGDIR as text reads 0",
       Lines({"  9", "$LIMMIN", " 10", "0",    " 20", "0", " 30", "0",       "  9", "$LIMMAX",
              " 10", "840",     " 20", "1192", " 30", "0", "  9", "$ANGDIR", " 70", "CW"}),
       Lines({"図面範囲の左下Ｘ座標 : 0", "図面範囲の左下Ｙ座標 : 0", "図面範囲の右上Ｘ座標 : 840",
              "図面範囲の右上Ｙ座標 : 1192", "角度の測定方向は、左回り"}) +
           kTableHead + Lines({"縮  尺 :   1/  1   1/  2   1/  2   1/  4   1/  5"})},
      {"a point variable with one coordinate group takes the next group for its second",
       Lines({"  9", "$EXTMAX", " 10", "100", "  9", "$DIMTXT", " 41", "2"}),
       Lines({"図形範囲の右上Ｘ座標 : 100"}) + kTableHead +
           Lines({"縮  尺 :   1/  1   1/  1   1/  1   1/  1   1/  1"})},
      {"denominators beyond three digits written whole behind %",
       Lines({"  9", "$EXTMAX", " 10", "1192000", " 20", "10"}),
       Lines({"図形範囲の右上Ｘ座標 : 1192000", "図形範囲の右上Ｙ座標 : 10"}) + kTableHead +
           Lines({"縮  尺 :   1/%1000   1/%1419   1/%2000   1/%2838   1/%4000"})},
  };
  for (const auto& c : kCases) {
    ReportScenario run(kHeaderStart + c.header + kHeaderEnd);
    test::RunResult r = run.Run();
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err << r.screen;
    ASSERT_TRUE(run.s.Exists("OUT/A.HED")) << c.name << "\n" << r.screen;
    std::string report = run.s.Read("OUT/A.HED");
    // The UTF-8 comparison makes a failure readable. The one on raw bytes is the stricter, since
    // ToUtf8 gives the same replacement for different bytes it cannot convert.
    EXPECT_EQ(ToUtf8(report), ToUtf8(c.report)) << c.name;
    EXPECT_EQ(report, c.report) << c.name;
  }
}

// Rows of a screen dump without their trailing blanks.
std::vector<std::string> TrimmedRows(const test::RunResult& r) {
  std::vector<std::string> rows = r.ScreenLines();
  // In a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

std::vector<std::string> Utf8Rows(std::initializer_list<std::string_view> sjisRows) {
  std::vector<std::string> rows;
  for (std::string_view row : sjisRows) rows.push_back(ToUtf8(row));
  return rows;
}

TEST(HeaderReportRun, ScreenShowsTheLinesInRowsOneToTwentyTwoAndWaitsForAKey) {
  ReportScenario run(kHeaderStart +
                     Lines({"  9", "$EXTMIN", " 10", "0", " 20", "0", "  9", "$EXTMAX", " 10",
                            "420", " 20", "297", "  9", "$TEXTSIZE", " 40", "2.5"}) +
                     kHeaderEnd);
  test::RunResult r = run.Run("");  // the script ends at the final wait
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  std::vector<std::string> expected = Utf8Rows({
      "C:\\DXF\\A.DXF のヘッダー部分の出力",
      "",
      "図形範囲の左下Ｘ座標 : 0",
      "図形範囲の左下Ｙ座標 : 0",
      "図形範囲の右上Ｘ座標 : 420",
      "図形範囲の右上Ｙ座標 : 297",
      "デフォルトの文字高さ : 2.5",
      "",
      "参考の用紙サイズと縮尺",
      "サイズ :     A0      A1      A2      A3      A4",
      "縮  尺 :   1/  1   1/  1   1/  1   1/  1   1/  1",
  });
  // Eleven rows are filled so far; growing to 22 puts the message into row 23.
  expected.resize(22);
  expected.push_back(ToUtf8(" 何かキーを押して下さい。"));
  expected.resize(25);
  EXPECT_EQ(TrimmedRows(r), expected) << r.screen;
}

TEST(HeaderReportRun, LongReportScrollsInsideRowsOneToTwentyTwo) {
  std::string header;
  for (int i = 0; i < 18; ++i) header += Lines({"  9", "$DIMTXT", " 40", "2"});
  ReportScenario run(kHeaderStart + header + kHeaderEnd);
  test::RunResult r = run.Run("");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  // 2 title rows + 18 lines + 4 table lines, each with its line end, in 22 rows: the title, its
  // empty line and the first line have scrolled away; the message line stays.
  std::vector<std::string> expected(17, ToUtf8("デフォルトの寸法文字高さ : 2"));
  // The table fills rows 18 to 21, and row 22 is empty because the last line end moved the cursor
  // there. That leaves 21 rows for 24 lines, so three are pushed out.
  for (std::string_view row :
       {"", "参考の用紙サイズと縮尺", "サイズ :     A0      A1      A2      A3      A4",
        "縮  尺 :   1/  1   1/  1   1/  1   1/  1   1/  1", "", " 何かキーを押して下さい。", "",
        ""}) {
    expected.push_back(ToUtf8(row));
  }
  EXPECT_EQ(TrimmedRows(r), expected) << r.screen;
}

TEST(HeaderReportRun, NoHeaderShowsTheWarningAndLeavesAnEmptyReport) {
  ReportScenario plain(Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}));
  test::RunResult r = plain.Run("");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  // The indexes count from 0, so expected[22] is row 23, where the progress message still stands
  // below the warning. The empty A.HED shows that the output is created before the lack of a
  // header ends the work.
  std::vector<std::string> expected(25);
  expected[4] = ToUtf8("    【警告】");
  expected[6] = ToUtf8("       この図面にはヘッダーセクションが存在しないので、");
  expected[7] = ToUtf8("     この処理は実行できません。");
  expected[9] = ToUtf8("     何かキーを押して下さい。");
  expected[22] = ToUtf8(" ヘッダーデータの出力中・・・");
  EXPECT_EQ(TrimmedRows(r), expected) << r.screen;
  ASSERT_TRUE(plain.s.Exists("OUT/A.HED"));
  EXPECT_EQ(plain.s.Read("OUT/A.HED"), "");

  // A key ends the warning and the main menu comes back.
  r = plain.Run("ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_NE(r.screen.find(ToUtf8("ヘッダー変数他出力")), std::string::npos) << r.screen;
}

TEST(HeaderReportRun, HeaderAsTheLastGroupIsNoHeader) {
  // The end of the input is tested before the value.
  ReportScenario run(Lines({"  0", "SECTION", "  2", "HEADER"}));
  // This drawing equals kHeaderStart alone. With one more group behind it the section counts as a
  // header, and running out of input becomes an error, as in FailuresGoToTheErrorHandler.
  test::RunResult r = run.Run("");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_NE(r.screen.find(ToUtf8("【警告】")), std::string::npos) << r.screen;
  EXPECT_EQ(run.s.Read("OUT/A.HED"), "");
}

TEST(HeaderReportRun, CancellingTheSelectorWritesNoReport) {
  ReportScenario run(kHeaderStart + kHeaderEnd);
  // The scenario is called directly because ReportScenario::Run would type a choice first. The
  // warning leaves an empty A.HED, a cancelled selector none at all.
  test::RunResult r = run.s.Run("2 ENTER ESC");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_FALSE(run.s.Exists("OUT/A.HED"));
  EXPECT_NE(r.screen.find(ToUtf8("ヘッダー変数他出力")), std::string::npos) << r.screen;
}

TEST(HeaderReportRun, ExistingReportIsReplaced) {
  ReportScenario run(kHeaderStart + Lines({"  9", "$EXTMAX", " 10", "420", " 20", "297"}) +
                     kHeaderEnd);
  // The old file is longer than the new report, so bytes of it would remain at the end if it were
  // overwritten without being cut.
  run.s.Write("OUT/A.HED", std::string(5000, 'x'));
  test::RunResult r = run.Run();
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_EQ(run.s.Read("OUT/A.HED"),
            Lines({"図形範囲の右上Ｘ座標 : 420", "図形範囲の右上Ｙ座標 : 297"}) + kTableHead +
                Lines({"縮  尺 :   1/  1   1/  1   1/  1   1/  1   1/  1"}));
}

// 39059456 / 1192 is exactly 32768, so the overflow comes with A0 already. The message is still on
// the screen when the script runs out, which gives the usual exit code.
TEST(HeaderReportRun, FailuresGoToTheErrorHandler) {
  struct {
    const char* name;
    std::string drawing;
    const char* message;
  } kCases[] = {
      {"HEADER without ENDSEC reads past the end",
       kHeaderStart + Lines({"  9", "$EXTMIN", " 10", "1"}), "ファイルの終わりに達しました"},
      {"a denominator beyond 16 bits",
       kHeaderStart + Lines({"  9", "$EXTMAX", " 10", "39059456"}) + kHeaderEnd,
       "計算結果がオーバーフローした"},
  };
  for (const auto& c : kCases) {
    ReportScenario run(c.drawing);
    test::RunResult r = run.Run("");
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << r.err;
    EXPECT_NE(r.screen.find(ToUtf8(c.message)), std::string::npos) << c.name << "\n" << r.screen;
  }
}

TEST(HeaderReportRun, EveryCorpusDrawingGivesAReportOrTheWarning) {
  // Without a corpus folder the list is empty and the test is already marked as skipped, so the
  // loop does nothing.
  for (const fs::path& drawing : test::CorpusDrawings()) {
    SCOPED_TRACE(drawing.filename().string());
    ReportScenario run(test::ReadFile(drawing));
    test::RunResult r = run.Run("");
    ASSERT_EQ(r.exitCode, kExitScriptUsedUp) << r.err << r.screen;
    ASSERT_TRUE(run.s.Exists("OUT/A.HED"));
    std::string report = run.s.Read("OUT/A.HED");
    bool warned = r.screen.find(ToUtf8("【警告】")) != std::string::npos;
    if (warned) {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_NE(report.find("参考の用紙サイズと縮尺\r\n"), std::string::npos)
          << ToUtf8(report) << "\n"
          << r.screen;
      EXPECT_NE(r.screen.find(ToUtf8("何かキーを押して下さい。")), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace mz
