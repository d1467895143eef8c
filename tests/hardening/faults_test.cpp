// Faults of the disk and the printer injected into the headless binary during the header
// report, both corrections and the hard copy: each shows its message in the error handler's
// frame, and afterwards the drawing stands byte for byte as it was, no corrected file is
// left and no ".ORG" stays behind unless the correction succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_codes.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

using test::Lines;

// A drawing with a header of several variables and a few entities.
const std::string kDrawing = Lines({
    "  0", "SECTION",  "  2", "HEADER",    "  9", "$ACADVER",   "  1", "AC1009",  "  9", "$EXTMIN",
    " 10", "0.0",      " 20", "0.0",       "  9", "$EXTMAX",    " 10", "100.0",   " 20", "80.0",
    "  9", "$LIMMIN",  " 10", "0.0",       " 20", "0.0",        "  9", "$LIMMAX", " 10", "420.0",
    " 20", "297.0",    "  9", "$TEXTSIZE", " 40", "2.5",        "  0", "ENDSEC",  "  0", "SECTION",
    "  2", "ENTITIES", "  0", "LINE",      "  8", "0",          " 10", "10.0",    " 20", "20.0",
    " 11", "110.0",    " 21", "70.0",      "  0", "CIRCLE",     "  8", "0",       " 10", "50.0",
    " 20", "40.0",     " 40", "10.0",      "  0", "TEXT",       "  8", "0",       " 10", "5.0",
    " 20", "5.0",      " 40", "2.5",       "  1", "ABCDEFGHIJ", "  0", "ENDSEC",  "  0", "EOF",
});

// C:\DXF\A.DXF is the drawing; the output folder is C:\OUT\ or D:\OUT\ (drive D: a second
// folder of the scenario).
class FaultRun {
 public:
  FaultRun(std::string_view outPath, std::vector<std::string> options,
           std::string_view printer = "NUL", std::string_view drawingPath = "C:\\DXF\\") {
    s.WriteSettings({"DXFPATH=" + std::string(drawingPath), "DXFFILE=*.DXF", "PAPER=A3",
                     "OUTPATH=" + std::string(outPath), "PRINTER=" + std::string(printer)});
    s.Write("DXF/A.DXF", kDrawing);
    s.Write("DXF/B.TXT", "other file\r\n");
    fs::create_directories(s.dir() / "OUT");
    fs::create_directories(d_.path() / "OUT");
    s.options = {"--drive=D:" + d_.path().string()};
    s.options.insert(s.options.end(), options.begin(), options.end());
  }
  // Names in a folder of drive C:, or of drive D: for "D/...".
  std::set<std::string> Names(std::string_view folder) const {
    std::set<std::string> names;
    const fs::path dir = folder.starts_with("D/") ? d_.path() / folder.substr(2) : s.dir() / folder;
    for (const auto& e : fs::directory_iterator(dir)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  // The drawing folder as it was; both output folders hold at most the given names.
  void ExpectDrawingAsItWas(const std::string& context,
                            const std::set<std::string>& outputs = {}) const {
    EXPECT_EQ(Names("DXF"), (std::set<std::string>{"A.DXF", "B.TXT"})) << context;
    EXPECT_EQ(s.Read("DXF/A.DXF"), kDrawing) << context;
    EXPECT_EQ(s.Read("DXF/B.TXT"), "other file\r\n") << context;
    std::set<std::string> out = Names("OUT");
    for (const std::string& n : Names("D/OUT")) out.insert("D:" + n);
    for (const std::string& n : out) {
      EXPECT_TRUE(outputs.count(n)) << context << ": " << n << " left in an output folder";
    }
  }

  test::Scenario s;

 private:
  test::TempDir d_;
};

// In the selector of C:\DXF\: the lines of drives C: and D:, the parent folder, then A.
constexpr std::string_view kChooseA = " DOWN DOWN DOWN ENTER";

// The row of the error handler's frame for the message, -1 when it is not shown: the message
// line, a blank line, then the request for a key (which overwrites only its own width).
int ErrorFrameRow(const test::RunResult& r, std::string_view sjisMessage) {
  std::vector<std::string> rows = r.ScreenLines();
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  const std::string message = ToUtf8(" " + std::string(sjisMessage) + "。");
  for (size_t i = 0; i + 2 < rows.size(); ++i) {
    if (rows[i] == message && rows[i + 1].empty() &&
        rows[i + 2].starts_with(ToUtf8("何かキーを押して下さい。"))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

constexpr std::string_view kDiskFull = "データディスクが一杯です";
constexpr std::string_view kWriteProtected = "データディスクが書き込み禁止です";
constexpr std::string_view kNotReady = "データディスクが準備されていません";

TEST(DiskFaults, HeaderReport) {
  struct {
    const char* name;
    const char* outPath;
    std::vector<std::string> options;
    std::string_view message;
    std::set<std::string> outputs;  // what may stand in the output folders afterwards
    bool beforeSelector = false;    // the settings step fails: no file is chosen
  } kCases[] = {
      {"D: full after 10 bytes", "D:\\OUT\\", {"--inject=disk-full:D:10"}, kDiskFull, {"D:A.HED"}},
      {"D: full from the start", "D:\\OUT\\", {"--inject=disk-full:D:0"}, kDiskFull, {"D:A.HED"}},
      {"C: full after 200 bytes", "C:\\OUT\\", {"--inject=disk-full:C:200"}, kDiskFull, {"A.HED"}},
      {"D: write-protected", "D:\\OUT\\", {"--inject=write-protect:D"}, kWriteProtected, {}},
      {"C: write-protected: the settings file cannot be opened",
       "C:\\OUT\\",
       {"--inject=write-protect:C"},
       kWriteProtected,
       {},
       true},
      {"D: vanished: the output folder cannot be listed",
       "D:\\OUT\\",
       {"--inject=vanish:D"},
       kNotReady,
       {},
       true},
  };
  for (const auto& c : kCases) {
    FaultRun run(c.outPath, c.options);
    const std::string keys = c.beforeSelector ? "2 ENTER" : "2 ENTER" + std::string(kChooseA);
    test::RunResult r = run.s.Run(keys);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err;
    EXPECT_GE(ErrorFrameRow(r, c.message), 0) << c.name << "\n" << r.screen;
    run.ExpectDrawingAsItWas(c.name, c.outputs);
    // Any key but ESC goes back to the main menu.
    r = run.s.Run(keys + " ENTER");
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err;
    EXPECT_NE(r.screen.find(ToUtf8("ヘッダー変数他出力")), std::string::npos) << c.name << "\n"
                                                                              << r.screen;
  }
}

TEST(DiskFaults, BothCorrections) {
  struct {
    const char* name;
    const char* outPath;
    std::vector<std::string> options;
    std::string_view message;
    bool beforeSelector = false;
  } kCases[] = {
      {"D: full after 40 bytes",
       "D:\\OUT\\",
       {"--inject=free:D:100000000", "--inject=disk-full:D:40"},
       kDiskFull},
      {"D: full from the start",
       "D:\\OUT\\",
       {"--inject=free:D:100000000", "--inject=disk-full:D:0"},
       kDiskFull},
      {"D: full after 300 bytes",
       "D:\\OUT\\",
       {"--inject=free:D:100000000", "--inject=disk-full:D:300"},
       kDiskFull},
      {"C: full, the corrected file beside the drawing",
       "C:\\DXF\\",
       {"--inject=free:C:100000000", "--inject=disk-full:C:100"},
       kDiskFull},
      {"D: write-protected", "D:\\OUT\\", {"--inject=write-protect:D"}, kWriteProtected},
      {"C: write-protected", "C:\\OUT\\", {"--inject=write-protect:C"}, kWriteProtected, true},
      {"renames fail", "D:\\OUT\\", {"--inject=rename-fails"}, kWriteProtected},
      {"D: vanished", "D:\\OUT\\", {"--inject=vanish:D"}, kNotReady, true},
  };
  for (const auto& c : kCases) {
    for (int mode : {1, 2}) {
      const std::string name = std::string(c.name) + ", mode " + std::to_string(mode);
      FaultRun run(c.outPath, c.options);
      std::string keys = "3 ENTER " + std::to_string(mode) + " ENTER";
      if (!c.beforeSelector) keys += kChooseA;
      test::RunResult r = run.s.Run(keys);
      EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << name << "\n" << r.err;
      EXPECT_GE(ErrorFrameRow(r, c.message), 0) << name << "\n" << r.screen;
      run.ExpectDrawingAsItWas(name);
    }
  }
}

// The corrected drawing would overwrite the drawing's own ".ORG": nothing moves.
TEST(DiskFaults, ExistingBackupWithTheOutputOnAnotherDrive) {
  for (int mode : {1, 2}) {
    FaultRun run("D:\\OUT\\", {});
    run.s.Write("DXF/A.ORG", "older backup\r\n");
    test::RunResult r =
        run.s.Run("3 ENTER " + std::to_string(mode) + " ENTER" + std::string(kChooseA));
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
    EXPECT_GE(ErrorFrameRow(r, "既にファイルが存在します"), 0) << r.screen;
    EXPECT_EQ(run.Names("DXF"), (std::set<std::string>{"A.DXF", "A.ORG", "B.TXT"}));
    EXPECT_EQ(run.s.Read("DXF/A.DXF"), kDrawing);
    EXPECT_EQ(run.s.Read("DXF/A.ORG"), "older backup\r\n");
    EXPECT_EQ(run.Names("D/OUT"), std::set<std::string>{});
  }
}

// The same corrections with nothing injected succeed, so the cases above fail for the fault.
TEST(DiskFaults, WithoutFaultsTheCorrectionsSucceed) {
  for (int mode : {1, 2}) {
    FaultRun run("D:\\OUT\\", {});
    test::RunResult r =
        run.s.Run("3 ENTER " + std::to_string(mode) + " ENTER" + std::string(kChooseA));
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
    EXPECT_EQ(run.Names("DXF"), (std::set<std::string>{"A.ORG", "B.TXT"})) << r.screen;
    EXPECT_EQ(run.s.Read("DXF/A.ORG"), kDrawing);
    EXPECT_EQ(run.Names("D/OUT"), std::set<std::string>{"A.DXF"});
  }
}

TEST(DiskFaults, HardCopyFromAVanishedDrive) {
  FaultRun run("C:\\OUT\\", {"--inject=vanish:D"}, "NUL", "D:\\DXF\\");
  test::RunResult r = run.s.Run("1 ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_GE(ErrorFrameRow(r, kNotReady), 0) << r.screen;
  run.ExpectDrawingAsItWas("vanished");
}

// A drawing whose hard copy sends far more than a pipe holds.
std::string ManyLines(int count) {
  std::string d = Lines({"  0", "SECTION", "  2", "ENTITIES"});
  for (int i = 0; i < count; ++i) {
    d += Lines({"  0", "LINE", "  8", "0", " 10", std::to_string(i % 400), " 20", "1.5", " 11",
                std::to_string(i % 300), " 21", std::to_string(i % 250) + ".25"});
  }
  return d + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

// The message line, without the blanks at its end.
std::string Row23(const test::RunResult& r) {
  std::vector<std::string> rows = r.ScreenLines();
  if (rows.size() != 25) return "";
  rows[22].erase(rows[22].find_last_not_of(' ') + 1);
  return rows[22];
}

TEST(PrinterFaults, AReaderThatExitsBringsThePromptAndEscEnds) {
  const std::string prompt = ToUtf8(" プリンターの準備が出来ていません。確認して ANY KEY");
  for (const char* printer : {"NEC", "LIPS"}) {
    FaultRun run("C:\\OUT\\", {"--printer=|head -c 10 >/dev/null"}, printer);
    run.s.Write("DXF/A.DXF", ManyLines(20000));
    // The prompt; a key retries the byte, which is still not taken: the prompt again.
    test::RunResult r = run.s.Run("1 ENTER" + std::string(kChooseA) + " ENTER");
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << printer << "\n" << r.err;
    EXPECT_EQ(Row23(r), prompt) << printer << "\n" << r.screen;
    // ESC at the prompt ends the program normally; standard error says what became of the
    // printer.
    r = run.s.Run("1 ENTER" + std::string(kChooseA) + " ESC");
    EXPECT_EQ(r.exitCode, kExitNormal) << printer << "\n" << r.err;
    EXPECT_EQ(r.err,
              "mizaro: printer '|head -c 10 >/dev/null': the command no longer reads its input "
              "(Broken pipe)\n")
        << printer;
  }
}

TEST(PrinterFaults, RefusedBytesTakenOnRetryFinishTheJob) {
  const std::string done = ToUtf8(" 終了しました。何かキーを押して下さい。");
  struct {
    const char* name;
    std::string option;
    std::string keys;
  } kCases[] = {
      // One refusal is retried silently; two bring the prompt, and a key retries. A printer
      // that was not ready when the job started used to end the job with error 5 here: the
      // prompt left a text window of rows 5 to 17 and the job's message line is row 23.
      {"one byte refused", "--inject=printer-refuse:1", "1 ENTER" + std::string(kChooseA)},
      {"two bytes refused", "--inject=printer-refuse:2",
       "1 ENTER" + std::string(kChooseA) + " ENTER"},
  };
  for (const auto& c : kCases) {
    std::string file = "printer.bin";
    FaultRun run("C:\\OUT\\", {c.option}, "NEC");
    run.s.options.push_back("--printer=" + (run.s.dir() / file).string());
    test::RunResult r = run.s.Run(c.keys);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err;
    EXPECT_EQ(Row23(r), done) << c.name << "\n" << r.screen;
  }
}

}  // namespace
}  // namespace mz
