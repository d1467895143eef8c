// End-to-end runs of the real binary through the headless front end: start-up, the dumps,
// snapshots, exit codes, option errors, key scripts without end, and printers that go away,
// take nothing or never end, with what standard error says about them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dump.hpp"
#include "platform/exit_codes.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::FromUtf8;
using test::ToUtf8;

const std::vector<std::string> kSettings = {
    "DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PRINTER=NUL", "PAPER=A3",
    "OUTPATH=C:\\OUT\\", "TEXTCUT=1",     "TEXTLEN=20",
};

const char kTinyDrawing[] =
    "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\n1\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n"
    " 11\r\n100.0\r\n 21\r\n50.0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";

// A screen row as the dump shows it: Shift JIS text padded to 80 columns.
std::string Row(std::string_view sjis) {
  std::string padded(sjis);
  padded.resize(80, ' ');
  return ToUtf8(padded);
}

std::string Line(const std::string& dump, int row) {
  size_t start = 0;
  for (int r = 1; r < row; ++r) start = dump.find('\n', start) + 1;
  return dump.substr(start, dump.find('\n', start) - start);
}

class MachineScenario : public ::testing::Test {
 protected:
  MachineScenario() {
    s.WriteSettings(kSettings);
    s.Write("DXF/TINY.DXF", kTinyDrawing);
    s.Write("OUT/KEEP.TXT", "x");
  }
  test::Scenario s;
};

TEST_F(MachineScenario, StartsAtTheMainMenuAndEndsWithThreeWhenTheScriptIsUsedUp) {
  test::RunResult r = s.Run("# nothing to type\n");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.ScreenLines().size(), 25u);
  const std::string stars = "        " + std::string(63, '*');
  EXPECT_EQ(Line(r.screen, 2), Row(stars));
  EXPECT_EQ(Line(r.screen, 4),
            Row("        *             ＭＩＺＡＲＯ Ver1.04" + std::string(28, ' ') + "*"));
  EXPECT_EQ(Line(r.screen, 5), Row(stars));
  const char* kItems[] = {" 1.  図面のハードコピー ", " 2.  ヘッダー変数他出力 ",
                          " 3.  ファイルの自動修正 ", " 9.  終             了  "};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Line(r.screen, 7 + 2 * i), Row(std::string(27, ' ') + kItems[i]));
  }
  // Item 1 is highlighted (colour 12), the others are white.
  EXPECT_EQ(Line(r.attrs, 7), std::string(27, '7') + std::string(24, 'C') + std::string(29, '7'));
  EXPECT_EQ(Line(r.attrs, 9), std::string(80, '7'));
  EXPECT_EQ(ReadPlanePng(r.planePng), std::vector<uint8_t>(640 * 400, 0));
}

TEST_F(MachineScenario, SnapshotsShowTheScreenOfTheMomentAndTypedKeysArrive) {
  test::RunResult r = s.Run("snap:before 9 snap:after\n");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  std::string before = s.Read("before.attrs"), after = s.Read("after.attrs");
  EXPECT_EQ(Line(before, 7), std::string(27, '7') + std::string(24, 'C') + std::string(29, '7'));
  EXPECT_EQ(Line(before, 13), std::string(80, '7'));
  // "9" moves the highlight to the end item without choosing it.
  EXPECT_EQ(Line(after, 7), std::string(80, '7'));
  EXPECT_EQ(Line(after, 13), std::string(27, '7') + std::string(24, 'C') + std::string(29, '7'));
  EXPECT_EQ(s.Read("after.txt"), r.screen);
  EXPECT_EQ(after, r.attrs);
  EXPECT_EQ(ReadPlanePng(s.dir() / "after.png"), ReadPlanePng(r.planePng));
  EXPECT_EQ(s.Read("before.txt"), r.screen);  // the highlight moved; the text stayed
}

TEST_F(MachineScenario, ExitCodesAndOptionErrors) {
  struct {
    std::vector<std::string> options;
    const char* script;
    int exitCode;
    const char* err;  // expected in stderr ("" : stderr empty)
    bool dumps;       // the dumps are written
  } kCases[] = {
      {{}, "9 ENTER", kExitNormal, "", true},
      {{"--no-mouse"}, "9 ENTER", kExitNormal, "", true},
      {{"--bogus"}, "", kExitBadOptions, "unknown option '--bogus'", false},
      {{"--drive=D:no-such-folder"},
       "",
       kExitBadOptions,
       "--drive=D:no-such-folder: no such folder",
       false},
      {{"--inject=free:C"}, "", kExitBadOptions, "expected free:L:BYTES", false},
      {{}, "ENTER\n\"open", kExitBadOptions, "line 2: text without its closing quote", false},
      {{"--keys=no-such-script"}, "", kExitBadOptions, "cannot read the key script", false},
      // A script is read as a stream, up to its limit.
      {{"--keys=/dev/zero"},
       "",
       kExitBadOptions,
       "the key script /dev/zero is larger than 16 MiB",
       false},
      {{"--frontend=sdl"}, "", kExitBadOptions, "--keys is for the headless front end", false},
      {{"--dump-screen=no-such-folder/s.txt"}, "9 ENTER", kExitFailure, "cannot write", false},
      // A failure outside the program's own error table ends it with 1, dumps still written.
      {{}, "snap:no-such-folder/x", kExitFailure, "cannot write no-such-folder/x.txt", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.script << " " << (c.options.empty() ? "" : c.options[0]));
    test::Scenario run;
    run.WriteSettings(kSettings);
    run.Write("DXF/TINY.DXF", kTinyDrawing);
    run.options = c.options;
    test::RunResult r = run.Run(c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(r.ScreenLines().size(), c.dumps ? 25u : 0u);
  }
}

TEST_F(MachineScenario, HelpAndVersion) {
  s.options = {"--version"};
  test::RunResult r = s.Run("");
  EXPECT_EQ(r.exitCode, kExitNormal);
  EXPECT_EQ(r.out.rfind("mizaro 1.04\nfront ends: headless", 0), 0u) << r.out;
  s.options = {"--help"};
  r = s.Run("");
  EXPECT_EQ(r.exitCode, kExitNormal);
  EXPECT_NE(r.out.find("--printer=|COMMAND"), std::string::npos) << r.out;
}

// A drawing large enough that its printer bytes cannot all sit in a pipe's buffer.
std::string ManyLines(int count) {
  std::string d = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
  for (int i = 0; i < count; ++i) {
    d += "  0\r\nLINE\r\n  8\r\n1\r\n 10\r\n" + std::to_string(i % 1000) + ".5\r\n 20\r\n" +
         std::to_string(i / 1000) + ".25\r\n 11\r\n" + std::to_string(999 - i % 1000) +
         ".75\r\n 21\r\n" + std::to_string(i % 700) + ".125\r\n";
  }
  return d + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

TEST_F(MachineScenario, PrinterCommandThatGoesAwayBringsThePromptNotTheEndOfTheProgram) {
  std::vector<std::string> settings = kSettings;
  settings[2] = "PRINTER=LIPS";
  s.WriteSettings(settings);
  s.Write("DXF/TINY.DXF", ManyLines(20000));
  // The command reads nothing and ends: every byte after the pipe's buffer is refused.
  s.options = {"--printer=|exec 0<&-; exit 0"};
  test::RunResult r = s.Run("1 ENTER DOWN DOWN ENTER snap:prompt ESC");
  EXPECT_EQ(r.exitCode, kExitNormal) << r.err;
  std::string prompt = s.Read("prompt.txt");
  EXPECT_EQ(Line(prompt, 23), Row(" プリンターの準備が出来ていません。確認して ANY KEY "))
      << prompt;
}

// A reader that never reads: once the pipe is full a byte waits about a second and is not
// taken; taken again a second later it is refused again and the prompt appears; ESC ends the
// program, whose end gives the command a few seconds and then ends it. The whole run takes a few
// seconds (the run is killed after 30).
TEST_F(MachineScenario, PrinterCommandThatNeverReadsBringsThePromptAndEscEnds) {
  std::vector<std::string> settings = kSettings;
  settings[2] = "PRINTER=LIPS";
  s.WriteSettings(settings);
  s.Write("DXF/TINY.DXF", ManyLines(20000));
  s.options = {"--printer=|sleep 1000"};
  test::RunResult r = s.Run("1 ENTER DOWN DOWN ENTER snap:prompt ESC", 30);
  EXPECT_EQ(r.exitCode, kExitNormal) << r.err;
  EXPECT_EQ(Line(s.Read("prompt.txt"), 23),
            Row(" プリンターの準備が出来ていません。確認して ANY KEY "));
  EXPECT_EQ(r.err,
            "mizaro: printer '|sleep 1000': the command read nothing for 1 s\n"
            "mizaro: printer '|sleep 1000': the command had not ended 3 s after its input was "
            "closed; ended with SIGTERM\n");
}

// What standard error says about the printer at the end, while the screens stay the program's:
// a sink that could not be opened, a command that failed, a sink that never got a job (and why),
// a job without a printer.
TEST_F(MachineScenario, PrinterFailuresAndPrintersWithoutAJobAreExplainedOnStandardError) {
  const std::string unusable = Row("プリンターが使用できませんので、プログラムを終了します。");
  const std::string dir = s.dir().string();
  struct {
    const char* printer;  // PRINTER= of the settings
    std::string option;   // --printer= ("" none)
    const char* keys;
    std::string row1;  // the screen's first row at the end ("" : not checked)
    std::string err;
  } kCases[] = {
      {"NEC", dir + "/no-such-dir/x.prn", "1 ENTER DOWN DOWN ENTER ENTER", unusable,
       "mizaro: printer '" + dir +
           "/no-such-dir/x.prn': cannot be opened: No such file or directory\n"},
      {"NEC", "plot:" + dir + "/no-such-dir/x.pdf", "1 ENTER DOWN DOWN ENTER ENTER", unusable,
       "mizaro: printer 'plot:" + dir + "/no-such-dir/x.pdf': " + dir +
           "/no-such-dir/x.pdf.prn cannot be opened: No such file or directory\n"},
      {"NEC", "|cat >/dev/null; exit 3", "1 ENTER DOWN DOWN ENTER ENTER 9 ENTER", "",
       "mizaro: printer '|cat >/dev/null; exit 3': the command exited with status 3\n"},
      {"NUL", dir + "/out.prn", "1 ENTER DOWN DOWN ENTER ENTER 9 ENTER", "",
       "mizaro: no printer job was sent: PRINTER=NUL in MIZARO.SET\n"},
      {"NUL", "plot:" + dir + "/out.pdf", "1 ENTER DOWN DOWN ENTER ENTER 9 ENTER", "",
       "mizaro: no printer job was sent: PRINTER=NUL in MIZARO.SET\n"},
      {"LIPS", "|cat >/dev/null", "9 ENTER", "",
       "mizaro: no printer job was sent: no hard copy reached the printer\n"},
      {"NEC", "", "1 ENTER DOWN DOWN ENTER ENTER", unusable,
       "mizaro: no printer is connected: --printer=FILE, --printer=|COMMAND or "
       "--printer=plot:FILE.pdf connects one\n"},
      // A printer that took its job says nothing.
      {"NEC", dir + "/out.prn", "1 ENTER DOWN DOWN ENTER ENTER 9 ENTER", "", ""},
      {"NUL", "", "1 ENTER DOWN DOWN ENTER ENTER 9 ENTER", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.printer) + " " + c.option);
    std::vector<std::string> settings = kSettings;
    settings[2] = std::string("PRINTER=") + c.printer;
    s.WriteSettings(settings);
    s.options.clear();
    if (!c.option.empty()) s.options.push_back("--printer=" + c.option);
    test::RunResult r = s.Run(c.keys);
    EXPECT_EQ(r.exitCode, kExitNormal) << r.err << r.screen;
    if (!c.row1.empty()) {
      EXPECT_EQ(Line(r.screen, 1), c.row1) << r.screen;
    }
    EXPECT_EQ(r.err, c.err);
  }
}

// At the end the printer command gets a few seconds after its input is closed, then SIGTERM.
TEST_F(MachineScenario, EndingTheProgramWaitsForThePrinterCommandOnlyAFewSeconds) {
  std::vector<std::string> settings = kSettings;
  settings[2] = "PRINTER=NEC";
  s.WriteSettings(settings);
  s.options = {"--printer=|cat >/dev/null; sleep 25"};
  test::RunResult r = s.Run("1 ENTER DOWN DOWN ENTER ENTER 9 ENTER", 20);
  EXPECT_EQ(r.exitCode, kExitNormal) << r.err;
  EXPECT_EQ(r.err,
            "mizaro: printer '|cat >/dev/null; sleep 25': the command had not ended 3 s after "
            "its input was closed; ended with SIGTERM\n");
}

}  // namespace
}  // namespace mz
