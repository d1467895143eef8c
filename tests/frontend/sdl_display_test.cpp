// The window front end where no window can be shown: a display that never answers, one that
// refuses, none at all. The window test answers within its deadline; the program told to use
// the window ends with exit code 2 naming the display, and its own choice goes on without it.
#ifdef MIZARO_HAVE_SDL
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/exit_codes.hpp"
#include "platform/frontend/sdl/sdl_probe.hpp"
#include "tests/frontend/silent_display.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

double NowSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The variables that choose SDL's display: DISPLAY as given (unset when empty), SDL_VIDEODRIVER
// as given (unset when null), no Wayland. Applied to this process for the object's life.
class DisplayVariables {
 public:
  DisplayVariables(const std::string& display, const char* driver) {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    Apply(display, driver);
  }
  ~DisplayVariables() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static void Apply(const std::string& display, const char* driver) {
    unsetenv("WAYLAND_DISPLAY");
    if (display.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", display.c_str(), 1);
    }
    if (driver) {
      setenv("SDL_VIDEODRIVER", driver, 1);
    } else {
      unsetenv("SDL_VIDEODRIVER");
    }
  }

 private:
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::vector<std::optional<std::string>> saved_;
};

// A display number where nothing listens (a silent display's, once it has closed).
std::string RefusingDisplay() {
  test::SilentDisplay gone;
  return gone.Name();
}

TEST(SdlProbe, AnswersWithinItsDeadline) {
  test::SilentDisplay silent;
  ASSERT_FALSE(silent.Name().empty()) << "no free display port";
  const std::string refusing = RefusingDisplay();
  const std::string none = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  struct {
    std::string display;
    const char* driver;
    std::string expected;  // the answer, or its beginning when `whole` is false
    bool whole;
  } const kCases[] = {
      {"", "dummy", "", true},  // asked for: a driver that shows nothing is what is wanted
      {silent.Name(), nullptr,
       "no window on DISPLAY=" + silent.Name() + ": the display did not answer within 1 s", true},
      // SDL's reason after the display's (it may fall back to a driver that shows nothing).
      {refusing, nullptr, "no window on DISPLAY=" + refusing + ": ", false},
      {"", nullptr, "no window on " + none + ": ", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.display + " " + (c.driver ? c.driver : "-"));
    DisplayVariables variables(c.display, c.driver);
    const double start = NowSeconds();
    const std::string answer = ProbeSdlWindow(true);
    const double seconds = NowSeconds() - start;
    if (c.whole) {
      EXPECT_EQ(answer, c.expected);
    } else {
      EXPECT_EQ(answer.substr(0, c.expected.size()), c.expected);
      EXPECT_GT(answer.size(), c.expected.size()) << answer;
    }
    EXPECT_LT(seconds, 1.0 + 1.5) << answer;
  }
}

struct Ran {
  int exitCode = -1;
  std::string err;
  double seconds = 0;
};

// The program without a terminal (standard input /dev/null, output to files) in a folder of
// its own, its display chosen as DisplayVariables does, without XDG_RUNTIME_DIR (which the
// display's libraries complain of on standard error); killed after 30 s.
Ran RunProgram(const std::vector<std::string>& options, const std::string& display) {
  test::TempDir dir;
  const std::string errFile = (dir.path() / "err.txt").string();
  std::vector<std::string> args = {MIZARO_BINARY};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const double start = NowSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    DisplayVariables::Apply(display, nullptr);
    unsetenv("XDG_RUNTIME_DIR");
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir.path().c_str()) != 0 || in < 0 || err < 0) _exit(127);
    dup2(in, 0), dup2(err, 1), dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Ran ran;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (NowSeconds() - start > 30) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ran.err = "killed after 30 s\n";
      return ran;
    }
    usleep(5000);
  }
  ran.seconds = NowSeconds() - start;
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ran.err = test::ReadFile(errFile);
  return ran;
}

TEST(SdlProbe, ProgramEndsInsteadOfWaitingForADisplay) {
#ifdef MIZARO_HAVE_TTY
  const std::string kBuilt = "headless sdl tty";
  const std::string kNoTerminal = "; standard input and output are not a terminal";
#else
  const std::string kBuilt = "headless sdl";
  const std::string kNoTerminal;
#endif
  test::SilentDisplay silent;
  ASSERT_FALSE(silent.Name().empty()) << "no free display port";
  const std::string silentWhy =
      "no window on DISPLAY=" + silent.Name() + ": the display did not answer within 1 s";
  struct {
    std::vector<std::string> options;
    std::string display;
    std::string err;  // the whole of standard error
  } const kCases[] = {
      {{"--frontend=sdl"},
       silent.Name(),
       "mizaro: the SDL front end could not start: " + silentWhy + "\n"},
      // Its own choice tries the window, then the terminal (there is none here).
      {{},
       silent.Name(),
       "mizaro: no front end can run here (front ends of this build: " + kBuilt +
           "): the SDL front end could not start: " + silentWhy + kNoTerminal +
           ". For a scripted run use --frontend=headless --keys=FILE.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options.empty() ? "automatic" : c.options[0]);
    const Ran ran = RunProgram(c.options, c.display);
    EXPECT_EQ(ran.exitCode, kExitBadOptions) << ran.err;
    EXPECT_EQ(ran.err, c.err);
    EXPECT_LT(ran.seconds, 1.0 + 4.0);
  }
  // Without any display the explicit choice names that too; a display that refuses is named,
  // in the program's one line and nothing else.
  const Ran ran = RunProgram({"--frontend=sdl"}, "");
  EXPECT_EQ(ran.exitCode, kExitBadOptions) << ran.err;
  EXPECT_NE(ran.err.find("mizaro: the SDL front end could not start: no window on no display"),
            std::string::npos)
      << ran.err;
  const std::string refusing = RefusingDisplay();
  const Ran refused = RunProgram({"--frontend=sdl"}, refusing);
  EXPECT_EQ(refused.exitCode, kExitBadOptions) << refused.err;
  EXPECT_EQ(
      refused.err.rfind(
          "mizaro: the SDL front end could not start: no window on DISPLAY=" + refusing + ": ", 0),
      0u)
      << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

}  // namespace
}  // namespace mz
#endif  // MIZARO_HAVE_SDL
