// The shell through the real program: menus, pointer, error handler and settings message,
// compared as whole screen and attrs dumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_codes.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

// An expected screen: 25 rows of 80 Shift JIS bytes and their colours.
class ScreenImage {
 public:
  ScreenImage() : bytes_(25, std::string(80, ' ')), colours_(25, std::string(80, '7')) {}
  ScreenImage& Put(int row, int column, std::string_view sjis, int colour) {
    for (size_t i = 0; i < sjis.size(); ++i) {
      bytes_[row - 1][column - 1 + i] = sjis[i];
      colours_[row - 1][column - 1 + i] = "0123456789ABCDEFGHIJKLMNOPQRSTUV"[colour];
    }
    return *this;
  }
  std::string Text() const {
    std::string out;
    for (const auto& r : bytes_) out += ToUtf8(r) + "\n";
    return out;
  }
  std::string Attrs() const {
    std::string out;
    for (const auto& r : colours_) out += r + "\n";
    return out;
  }

 private:
  std::vector<std::string> bytes_, colours_;
};

// A dump as lines, each ended by "\n", whatever line end the dump file has.
std::string Normalised(const std::string& dump) {
  std::istringstream s(dump);
  std::string line, out;
  while (std::getline(s, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "\n";
  }
  return out;
}

#define EXPECT_SCREEN(result, image, what)                            \
  do {                                                                \
    EXPECT_EQ(Normalised((result).screen), (image).Text()) << (what); \
    EXPECT_EQ(Normalised((result).attrs), (image).Attrs()) << (what); \
  } while (0)

const std::vector<std::string> kMainItems = {
    " 1.  図面のハードコピー ",
    " 2.  ヘッダー変数他出力 ",
    " 3.  ファイルの自動修正 ",
    " 9.  終             了  ",
};
const std::vector<std::string> kAutoFixItems = {
    " 1.  作図領域で要素修正 ",
    " 2.  要素で作図領域修正 ",
    " 9.  終              了 ",
};

ScreenImage Menu(const std::vector<std::string>& items, int selection) {
  const std::string frame = std::string(8, ' ') + std::string(63, '*');
  const std::string side = std::string(8, ' ') + "*";
  const std::string subtitle =
      std::string(18, ' ') + "ＤＸＦ図面ユーティリティ" + std::string(19, ' ');
  const std::string title = std::string(13, ' ') + "ＭＩＺＡＲＯ Ver1.04" + std::string(28, ' ');
  EXPECT_EQ(subtitle.size(), 61u);
  EXPECT_EQ(title.size(), 61u);
  ScreenImage image;
  image.Put(2, 1, frame, 1)
      .Put(3, 1, side, 1)
      .Put(3, 10, subtitle, 3)
      .Put(3, 71, "*", 1)
      .Put(4, 1, side, 1)
      .Put(4, 10, title, 3)
      .Put(4, 71, "*", 1)
      .Put(5, 1, frame, 1);
  for (size_t i = 0; i < items.size(); ++i) {
    int item = static_cast<int>(i) + 1;
    image.Put(2 * item + 5, 28, items[i], item == selection ? 12 : 7);
  }
  return image;
}

ScreenImage MainMenu(int selection) { return Menu(kMainItems, selection); }
ScreenImage AutoFixMenu(int selection) { return Menu(kAutoFixItems, selection); }

// The error handler's five lines from row `top` on an otherwise blank screen.
ScreenImage ErrorFrame(ScreenImage image, int top, const std::string& message) {
  const std::string blanks(60, ' ');
  return image.Put(top, 1, blanks, 4)
      .Put(top + 1, 1, " " + message + "。" + std::string(10, ' '), 4)
      .Put(top + 2, 1, blanks, 4)
      .Put(top + 3, 1, "何かキーを押して下さい。", 7)
      .Put(top + 4, 1, blanks, 7);
}

// C:\DXF\ with a drawing, C:\OUT\ empty, and the settings given.
class ShellScenario {
 public:
  explicit ShellScenario(const std::vector<std::string>& settings = kGoodSettings) {
    s.WriteSettings(settings);
    s.Write("DXF/A.DXF", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    fs::create_directories(s.dir() / "OUT");
  }
  test::RunResult Run(std::string_view script) const { return s.Run(script); }
  std::string Snap(std::string_view name, std::string_view ext) const {
    return s.Read(".run/" + std::string(name) + std::string(ext));
  }
  test::Scenario s;

  static inline const std::vector<std::string> kGoodSettings = {
      "DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PRINTER=NUL", "PAPER=A3", "OUTPATH=C:\\OUT\\"};
};

TEST(MainMenu, AsDrawnAtStart) {
  for (bool mouse : {true, false}) {
    ShellScenario run;
    if (!mouse) run.s.options.push_back("--no-mouse");
    test::RunResult r = run.Run("");
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
    EXPECT_SCREEN(r, MainMenu(1), mouse ? "with mouse" : "without mouse");
  }
}

TEST(MainMenu, KeysAndClicksMoveTheHighlight) {
  struct {
    const char* script;
    int selection;
    bool mouse = true;
  } kCases[] = {
      {"DOWN", 2},
      {"DOWN DOWN DOWN", 4},
      {"DOWN DOWN DOWN DOWN", 1},  // wraps from the end item
      {"UP", 4},                   // wraps from item 1
      {"UP UP", 3},
      {"3", 3},
      {"2 2", 2},  // the highlighted item's digit changes nothing
      {"4", 1},    // 4 is the item count: no digit names the end item
      {"5", 1},
      {"0", 1},
      {"9", 4},
      {"3 9 1", 1},
      {"ESC a SPACE PGDN F9", 1},
      {"rclick", 1},
      {"lclick:30,9", 2},
      {"lclick:28,11", 3},
      {"lclick:47,11 lclick:47,9", 2},
      {"lclick:30,13", 4},  // the end item's row gives "9"
      {"lclick:27,9", 1},   // left of the hit area
      {"lclick:48,9", 1},
      {"lclick:50,9", 1},   // the item text reaches column 51, the hit area does not
      {"lclick:30,15", 1},  // below the items
      {"lclick:30,8", 1},   // between items
      {"lclick:30,3", 1},   // the banner
      {"DOWN DOWN", 3, false},
      {"UP", 4, false},
      {"9", 4, false},
      {"2", 2, false},
  };
  for (const auto& c : kCases) {
    ShellScenario run;
    if (!c.mouse) run.s.options.push_back("--no-mouse");
    test::RunResult r = run.Run(c.script);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.script << r.err;
    EXPECT_SCREEN(r, MainMenu(c.selection), c.script);
  }
}

TEST(MainMenu, EndItemEndsTheProgram) {
  for (const char* script : {"9 ENTER", "UP ENTER", "lclick:30,13 lclick:30,13", "9 lclick:40,13",
                             "DOWN DOWN DOWN lclick:47,13"}) {
    ShellScenario run;
    test::RunResult r = run.Run(script);
    EXPECT_EQ(r.exitCode, kExitNormal) << script << r.err;
    EXPECT_SCREEN(r, ScreenImage(), script);  // the screen cleared after the menu
  }
}

TEST(AutoFixMenu, ReachedFromItem3AndMovedLikeTheMainMenu) {
  struct {
    const char* script;
    int selection;
  } kCases[] = {
      {"3 ENTER", 1},
      {"lclick:30,11 lclick:30,11", 1},  // a second click chooses
      {"3 ENTER DOWN", 2},
      {"3 ENTER DOWN DOWN DOWN", 1},
      {"3 ENTER UP", 3},
      {"3 ENTER 2", 2},
      {"3 ENTER 3", 1},  // 3 is the item count
      {"3 ENTER 9", 3},
      {"3 ENTER ESC", 1},
      {"3 ENTER lclick:30,9", 2},
      {"3 ENTER lclick:30,11", 3},  // the end item's row
      {"3 ENTER lclick:30,13", 1},  // no item there
  };
  for (const auto& c : kCases) {
    ShellScenario run;
    test::RunResult r = run.Run(c.script);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.script << r.err;
    EXPECT_SCREEN(r, AutoFixMenu(c.selection), c.script);
  }
}

TEST(AutoFixMenu, EndItemReturnsToTheMainMenuWithItem3) {
  for (const char* script : {"3 ENTER 9 ENTER", "3 ENTER UP ENTER",
                             "3 ENTER lclick:30,11 "
                             "lclick:30,11"}) {
    ShellScenario run;
    test::RunResult r = run.Run(script);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << script << r.err;
    EXPECT_SCREEN(r, MainMenu(3), script);
  }
}

// DXFPATH naming a missing folder: the job fails with error 53 in the listing row 24, and the
// handler shows its frame on the cleared job screen from row 20.
const std::vector<std::string> kMissingDrawingFolder = {
    "DXFPATH=C:\\NONE\\", "DXFFILE=*.DXF", "PRINTER=NUL", "PAPER=A3", "OUTPATH=C:\\OUT\\"};

TEST(ErrorHandler, ShowsTheMessageOfAKnownError) {
  ShellScenario run(kMissingDrawingFolder);
  test::RunResult r = run.Run("2 ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_SCREEN(r, ErrorFrame(ScreenImage(), 20, "ファイルが見つかりません"), "error 53");
}

TEST(ErrorHandler, EscEndsTheProgram) {
  ShellScenario run(kMissingDrawingFolder);
  test::RunResult r = run.Run("2 ENTER ESC");
  EXPECT_EQ(r.exitCode, kExitNormal) << r.err;
  EXPECT_SCREEN(r, ErrorFrame(ScreenImage(), 20, "ファイルが見つかりません"), "after ESC");
}

TEST(ErrorHandler, AnyOtherKeyResumesWithTheSelectionsUnchanged) {
  for (const char* key : {"ENTER", "x", "UP", "9"}) {
    ShellScenario run(kMissingDrawingFolder);
    test::RunResult r = run.Run("2 ENTER " + std::string(key));
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << key << r.err;
    EXPECT_SCREEN(r, MainMenu(2), key);
  }
  // The auto-fix menu keeps its item across the failure of its job.
  ShellScenario run(kMissingDrawingFolder);
  test::RunResult r = run.Run("3 ENTER 2 ENTER x ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_SCREEN(r, AutoFixMenu(2), "auto-fix after the failure");
}

TEST(ErrorHandler, FailureInsideTheReportWindowLeavesLaterScreensWorking) {
  // The header report writes inside rows 1 to 22; a drawing that ends in the middle of the
  // header fails there with error 62.
  ShellScenario run;
  run.s.Write("DXF/A.DXF", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$EXTMIN\r\n");
  test::RunResult r = run.Run("2 ENTER DOWN DOWN ENTER snap:.run/handler x snap:.run/menu 2 ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;

  // The frame in view below the report's first lines, in red and white.
  std::vector<std::string> handler;
  std::istringstream lines(run.Snap("handler", ".txt"));
  for (std::string line; std::getline(lines, line);) handler.push_back(line);
  ASSERT_EQ(handler.size(), 25u);
  ScreenImage frame = ErrorFrame(ScreenImage(), 3, "ファイルの終わりに達しました");
  std::vector<std::string> expected;
  std::istringstream frameLines(frame.Text());
  for (std::string line; std::getline(frameLines, line);) expected.push_back(line);
  for (int row = 3; row <= 7; ++row) EXPECT_EQ(handler[row - 1], expected[row - 1]) << row;

  // The main menu drawn whole, then the next job's message line at row 23.
  EXPECT_EQ(Normalised(run.Snap("menu", ".txt")), MainMenu(2).Text());
  EXPECT_EQ(Normalised(run.Snap("menu", ".attrs")), MainMenu(2).Attrs());
  std::vector<std::string> last = r.ScreenLines();
  ASSERT_EQ(last.size(), 25u);
  const std::string kRequest = "ヘッダー表示のするＤＸＦファイルを指定して下さい。";
  EXPECT_EQ(last[22], ToUtf8(" " + kRequest + std::string(79 - kRequest.size(), ' ')));
}

TEST(Settings, MissingValuesShowTheMessageAndEndAfterAKey) {
  struct {
    const char* name;
    std::vector<std::string> settings;
    const char* script;
  } kCases[] = {
      {"PAPER=A2",
       {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A2", "OUTPATH=C:\\OUT\\"},
       "1 ENTER"},
      {"no OUTPATH for the hard copy", {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3"}, "ENTER"},
      {"empty file", {}, "2 ENTER"},
  };
  const std::string kMessage = "環境変数を確認して下さい。プログラムを終了します。";
  ScreenImage image;
  image.Put(23, 2, kMessage + std::string(70 - kMessage.size(), ' '), 4);
  for (const auto& c : kCases) {
    ShellScenario run(c.settings);
    test::RunResult waiting = run.Run(c.script);
    EXPECT_EQ(waiting.exitCode, kExitScriptUsedUp) << c.name << waiting.err;
    EXPECT_SCREEN(waiting, image, c.name);
    test::RunResult ended = run.Run(std::string(c.script) + " x");
    EXPECT_EQ(ended.exitCode, kExitNormal) << c.name << ended.err;
    EXPECT_SCREEN(ended, image, c.name);
  }
}

}  // namespace
}  // namespace mz
