// The real binary on the terminal front end inside a private tmux server: the main menu read
// back whole (text and colours), keys and an SGR mouse click moving the highlight, the rows a
// terminal of 24 rows shows, the request for a larger terminal (keys ignored meanwhile), the
// terminal chosen when the display does not answer, and the terminal left as it was after a
// normal end and after SIGTERM.
#ifdef MIZARO_HAVE_TTY
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/exit_codes.hpp"
#include "tests/frontend/silent_display.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;

bool HaveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

void SleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1'000'000L};
  nanosleep(&ts, nullptr);
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Lines without their trailing blanks, the last blank lines dropped.
std::string Trimmed(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

const std::vector<std::string> kSettings = {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF",     "PRINTER=NUL",
                                            "PAPER=A3",          "OUTPATH=C:\\OUT\\", "TEXTCUT=1",
                                            "TEXTLEN=20"};

// A tmux server of its own running the program in one pane (with the options given, after
// the environment given); the pane's shell records the terminal modes before and after, the
// program's pid and its exit code.
class TmuxRun {
 public:
  TmuxRun(int columns, int rows, const std::vector<std::string>& settings = kSettings,
          const std::string& options = "--frontend=tty", const std::string& environment = "",
          const std::string& drawing = "  0\r\nEOF\r\n") {
    // The server's socket lives in the run's folder, so nothing is left behind.
    socket_ = (s_.dir() / "tmux.sock").string();
    s_.WriteSettings(settings);
    s_.Write("DXF/TINY.DXF", drawing);
    s_.Write("run.sh", "stty -g > before.txt\n" + environment +
                           " sh -c 'echo $$ > pid.txt; exec \"$0\" " + options + "' " +
                           Quote(MIZARO_BINARY) +
                           " 2> err.txt\n"
                           "echo $? > rc.txt\n"
                           "stty -g > after.txt\n"
                           "exec sleep 600\n");
    Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
         Quote(s_.dir().string()) + " " + Quote("sh run.sh"));
  }
  ~TmuxRun() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const {
    std::string command =
        "env -u TMUX LANG=C.UTF-8 tmux -u -S " + Quote(socket_) + " -f /dev/null " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  std::string Screen() const { return Trimmed(Tmux("capture-pane -p")); }
  // The pane's lines as shown, trailing blanks left out.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string text = Screen();
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  std::string ScreenWithColours() const { return Trimmed(Tmux("capture-pane -p -e")); }
  std::string Flags() const {
    return Tmux(
        "display -p 'alternate=#{alternate_on} cursor=#{cursor_flag} "
        "mouse=#{mouse_standard_flag}#{mouse_sgr_flag}'");
  }
  void Keys(const std::string& args) const { Tmux("send-keys " + args); }
  // Sends a key and waits (up to ten seconds) until the screen has changed.
  void KeyAndWait(const std::string& key) const {
    const std::string before = ScreenWithColours();
    Keys(key);
    for (int i = 0; i < 200 && ScreenWithColours() == before; ++i) SleepMs(50);
  }

  // Waits up to ten seconds for the condition; the last value seen is left in `last`.
  bool WaitFor(const std::function<std::string()>& read, const std::string& wanted,
               std::string& last) const {
    for (int i = 0; i < 200; ++i) {
      last = read();
      if (last == wanted) return true;
      SleepMs(50);
    }
    return false;
  }
  bool WaitForFile(const char* name) const {
    for (int i = 0; i < 200 && !s_.Exists(name); ++i) SleepMs(50);
    SleepMs(50);  // written in full
    return s_.Exists(name);
  }
  const test::Scenario& files() const { return s_; }

 private:
  test::Scenario s_;
  std::string socket_;
};

// The main menu as the terminal shows it (the banner and the items of the shell).
const char* const kMainMenu[] = {
    "",
    "        ***************************************************************",
    "        *                  ＤＸＦ図面ユーティリティ                   *",
    "        *             ＭＩＺＡＲＯ Ver1.04                            *",
    "        ***************************************************************",
    "",
    "                            1.  図面のハードコピー",
    "",
    "                            2.  ヘッダー変数他出力",
    "",
    "                            3.  ファイルの自動修正",
    "",
    "                            9.  終             了",
};

std::string MainMenuText() {
  std::string s;
  for (const char* line : kMainMenu) s += test::ToUtf8(line) + "\n";
  return s;
}

// The same with tmux's colour codes: a blue frame, the title in cyan, the chosen item (1..4)
// black on red.
std::string MainMenuColours(int selection) {
  const std::string blue = "\x1b[94m", cyan = "\x1b[96m", white = "\x1b[97m";
  auto u = [](const char* sjis) { return test::ToUtf8(sjis); };
  std::string stars(63, '*');
  std::string s = white + "\x1b[40m\n";
  s += "        " + blue + stars + white + "\n";
  s += "        " + blue + "*" + white + std::string(18, ' ') + cyan +
       u("ＤＸＦ図面ユーティリティ") + white + std::string(19, ' ') + blue + "*" + white + "\n";
  s += "        " + blue + "*" + white + std::string(13, ' ') + cyan + u("ＭＩＺＡＲＯ") + white +
       " " + cyan + "Ver1.04" + white + std::string(28, ' ') + blue + "*" + white + "\n";
  s += "        " + blue + stars + white + "\n\n";
  // The highlight is 24 columns wide; the end item's text is one column shorter.
  const char* items[] = {"1.  図面のハードコピー ", "2.  ヘッダー変数他出力 ",
                         "3.  ファイルの自動修正 ", "9.  終             了  "};
  for (int i = 1; i <= 4; ++i) {
    if (i == selection) {
      s += std::string(27, ' ') + "\x1b[30m\x1b[101m " + u(items[i - 1]) + white + "\x1b[40m\n";
    } else {
      std::string plain = u(items[i - 1]);
      s += std::string(28, ' ') + plain.substr(0, plain.find_last_not_of(' ') + 1) + "\n";
    }
    if (i < 4) s += "\n";
  }
  return s;
}

class TtyTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  // The program has ended: its exit code, the terminal modes as before, the alternate screen
  // left, the cursor shown and mouse reporting off; its error output when err is given.
  static void ExpectTerminalRestored(const TmuxRun& run, int exitCode, const char* err = "") {
    ASSERT_TRUE(run.WaitForFile("after.txt")) << run.Screen();
    EXPECT_EQ(run.files().Read("rc.txt"), std::to_string(exitCode) + "\n");
    EXPECT_EQ(run.files().Read("after.txt"), run.files().Read("before.txt"));
    if (err) {
      EXPECT_EQ(run.files().Read("err.txt"), err);
    }
    EXPECT_EQ(run.Flags(), "alternate=0 cursor=1 mouse=00\n");
  }
};

TEST_F(TtyTmux, MainMenuWithKeysAndAClick) {
  TmuxRun run(80, 25);
  std::string seen;
  auto screen = [&] { return run.Screen(); };
  auto colours = [&] { return run.ScreenWithColours(); };
  ASSERT_TRUE(run.WaitFor(screen, MainMenuText(), seen)) << seen;
  EXPECT_TRUE(run.WaitFor(colours, MainMenuColours(1), seen)) << test::Hex(seen);
  EXPECT_EQ(run.Flags(), "alternate=1 cursor=0 mouse=11\n");

  run.Keys("Down");
  EXPECT_TRUE(run.WaitFor(colours, MainMenuColours(2), seen)) << seen;
  // A left press and its release at column 30 of row 11 (item 3), in SGR form.
  run.Keys("-l " + Quote("\x1b[<0;30;11M\x1b[<0;30;11m"));
  EXPECT_TRUE(run.WaitFor(colours, MainMenuColours(3), seen)) << seen;
  run.Keys("Up Up Escape");  // arrows in the terminal's own form, then ESC alone
  EXPECT_TRUE(run.WaitFor(colours, MainMenuColours(1), seen)) << seen;
  run.Keys("9");
  EXPECT_TRUE(run.WaitFor(colours, MainMenuColours(4), seen)) << seen;
  run.Keys("Enter");
  ExpectTerminalRestored(run, kExitNormal);
  EXPECT_EQ(run.Screen(), "") << "the shell's screen is back";
}

TEST_F(TtyTmux, SmallTerminalAsksToBeEnlargedAndIgnoresKeysMeanwhile) {
  TmuxRun run(60, 20);
  std::string seen;
  auto screen = [&] { return run.Screen(); };
  std::string small = std::string(9, '\n') + std::string(8, ' ') +
                      "MIZARO needs a terminal of at least 80 x 24.\n" + std::string(8, ' ') +
                      "This one is 60 x 20: please make it larger.\n" + std::string(13, ' ') +
                      "Keys typed until then are ignored.\n";
  EXPECT_TRUE(run.WaitFor(screen, small, seen)) << seen;
  // Reaching the program, these keys would choose the end item and end the run.
  run.Keys("9 Enter");
  SleepMs(300);
  run.Tmux("resize-window -x 80 -y 25");
  EXPECT_TRUE(run.WaitFor([&] { return run.ScreenWithColours(); }, MainMenuColours(1), seen))
      << seen;
  EXPECT_FALSE(run.files().Exists("rc.txt"));
  run.Keys("9 Enter");
  ExpectTerminalRestored(run, kExitNormal);
}

// Four lines round the drawing's extents: its plane picture reaches the top and bottom rows.
std::string BoxDrawing() {
  std::string d = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
  const int corners[5][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    d += "  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n" + std::to_string(corners[i][0]) + "\r\n 20\r\n" +
         std::to_string(corners[i][1]) + "\r\n 11\r\n" + std::to_string(corners[i + 1][0]) +
         "\r\n 21\r\n" + std::to_string(corners[i + 1][1]) + "\r\n";
  }
  return d + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// 24 rows show rows 1-24 while row 25 shows nothing (the main menu); while it does (the plane
// of a hard copy), rows 2-25 with "^" at the top right: what 25 rows show, less the first.
TEST_F(TtyTmux, TwentyFourRowsShowTheRowsInUse) {
  TmuxRun full(80, 25, kSettings, "--frontend=tty", "", BoxDrawing());
  TmuxRun short24(80, 24, kSettings, "--frontend=tty", "", BoxDrawing());
  std::string seen;
  const std::string finished = test::ToUtf8("終了しました。何かキーを押して下さい。");
  std::vector<std::string> all;
  for (TmuxRun* run : {&full, &short24}) {
    ASSERT_TRUE(run->WaitFor([&] { return run->Screen(); }, MainMenuText(), seen)) << seen;
    // One key at a time: the file selector forgets keys typed ahead.
    for (const char* key : {"Enter", "Down", "Down", "Enter"}) run->KeyAndWait(key);
    for (int i = 0; i < 200 && run->Screen().find(finished) == std::string::npos; ++i) SleepMs(50);
    if (run == &full) all = run->Lines();
  }
  ASSERT_EQ(all.size(), 25u) << full.Screen();
  std::string expected;
  for (size_t i = 1; i < all.size(); ++i) {
    std::string line = all[i];
    if (i == 1) {
      // The mark takes the 80th column: pad the line (characters of one column each) to it.
      int columns = 0;
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
      line += std::string(79 - columns, ' ') + "^";
    }
    expected += line + "\n";
  }
  EXPECT_TRUE(short24.WaitFor([&] { return short24.Screen(); }, expected, seen)) << seen;
  short24.Keys("Enter");
  EXPECT_TRUE(short24.WaitFor([&] { return short24.Screen(); }, MainMenuText(), seen)) << seen;
}

// Told to choose, with a display that never answers: the window's test gives up within its
// second and the terminal front end takes over.
TEST_F(TtyTmux, DisplayThatDoesNotAnswerLeavesTheTerminal) {
  test::SilentDisplay silent;
  ASSERT_FALSE(silent.Name().empty()) << "no free display port";
  TmuxRun run(80, 25, kSettings, "",
              "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + silent.Name());
  std::string seen;
  ASSERT_TRUE(run.WaitFor([&] { return run.Screen(); }, MainMenuText(), seen)) << seen;
  run.Keys("9 Enter");
  ExpectTerminalRestored(run, kExitNormal, nullptr);
}

TEST_F(TtyTmux, SignalsLeaveTheTerminalAsItWas) {
  struct {
    int signal;
    int exitCode;  // as the shell reports a child ended by the signal
  } kCases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}, {SIGABRT, 134}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.signal);
    TmuxRun run(80, 25);
    std::string seen;
    auto screen = [&] { return run.Screen(); };
    ASSERT_TRUE(run.WaitFor(screen, MainMenuText(), seen)) << seen;
    pid_t pid = static_cast<pid_t>(std::stol(run.files().Read("pid.txt")));
    ASSERT_EQ(kill(pid, c.signal), 0);
    ExpectTerminalRestored(run, c.exitCode, nullptr);
  }
}

TEST_F(TtyTmux, CtrlZDoesNotSuspend) {
  TmuxRun run(80, 25);
  std::string seen;
  auto screen = [&] { return run.Screen(); };
  ASSERT_TRUE(run.WaitFor(screen, MainMenuText(), seen)) << seen;
  run.Keys("C-z 9");  // were the program stopped, the 9 would not move the highlight
  EXPECT_TRUE(run.WaitFor([&] { return run.ScreenWithColours(); }, MainMenuColours(4), seen))
      << seen;
  run.Keys("Enter");
  ExpectTerminalRestored(run, kExitNormal);
}

TEST_F(TtyTmux, EscAloneIsAKeyOnceTheDelayIsOver) {
  // A drawing folder that does not exist: the error handler waits, and ESC there ends the run.
  TmuxRun run(
      80, 25,
      {"DXFPATH=C:\\NONE\\", "DXFFILE=*.DXF", "PRINTER=NUL", "PAPER=A3", "OUTPATH=C:\\OUT\\"});
  std::string seen;
  auto screen = [&] { return run.Screen(); };
  ASSERT_TRUE(run.WaitFor(screen, MainMenuText(), seen)) << seen;
  run.Keys("2 Enter");
  const std::string message = test::ToUtf8("ファイルが見つかりません");
  for (int i = 0; i < 200 && run.Screen().find(message) == std::string::npos; ++i) SleepMs(50);
  ASSERT_NE(run.Screen().find(message), std::string::npos) << run.Screen();
  run.Keys("Escape");  // nothing follows it
  ExpectTerminalRestored(run, kExitNormal);
}

}  // namespace
}  // namespace mz
#endif  // MIZARO_HAVE_TTY
