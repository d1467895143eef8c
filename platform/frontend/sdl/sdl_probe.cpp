// The window test in a child process, and the parent's wait for its answer.
#include "platform/frontend/sdl/sdl_probe.hpp"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/frontend/sdl/frame.hpp"

namespace mz {
namespace {

// An empty value counts as unset, so "SDL_VIDEODRIVER=" is no choice of driver.
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The monotonic clock keeps a change of the system time from stretching or cutting the wait.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// Whole seconds are shortened: 1000 gives "1 s", 1500 gives "1500 ms".
std::string Duration(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// What the front end does first, with the window hidden; empty when all of it worked.
std::string WindowTest(bool softwareRenderer) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return std::string("SDL cannot start: ") + SDL_GetError();
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool showsNothing = driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                            std::strcmp(driver, "dummy") == 0;
  if (showsNothing && Variable("SDL_VIDEODRIVER") == nullptr) {
    return std::string("SDL reached no display (only its '") + (driver ? driver : "") +
           "' driver, which shows nothing)";
  }
  SDL_Window* window = SDL_CreateWindow("MIZARO", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        kFrameWidth, kFrameHeight, SDL_WINDOW_HIDDEN);
  if (window == nullptr) return std::string("cannot open a window: ") + SDL_GetError();
  SDL_Renderer* renderer = softwareRenderer ? nullptr : SDL_CreateRenderer(window, -1, 0);
  // Also the second try when the default renderer fails, so the error reported below is that of
  // the software renderer.
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) return std::string("cannot draw in a window: ") + SDL_GetError();
  return "";
}

}  // namespace

std::string DisplayDescription() {
  std::string s;
  for (const char* name : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"}) {
    if (const char* value = Variable(name)) {
      if (!s.empty()) s += ", ";
      s += std::string(name) + "=" + value;
    }
  }
  return s.empty() ? "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" : s;
}

std::string ProbeSdlWindow(bool softwareRenderer, int deadlineMs) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return "";
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";  // no way to test: SDL itself has to tell
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "";
  }
  if (pid == 0) {
    // The child reports and leaves at once: no exit handlers, no cleanup of SDL. What the
    // display's libraries write on the way ("XDG_RUNTIME_DIR is invalid") is not the user's
    // concern: the answer says why no window can be shown.
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, STDERR_FILENO);
    const std::string why = WindowTest(softwareRenderer);
    const std::string answer = why.empty() ? "Y" : "N" + why;
    ssize_t written = write(fds[1], answer.data(), answer.size());
    _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string answer;
  bool complete = false;
  const int64_t deadline = NowMs() + deadlineMs;
  for (int64_t left; !complete && (left = deadline - NowMs()) > 0;) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      complete = true;  // the child has gone: its answer is whole
    } else {
      answer.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  const std::string where = "no window on " + DisplayDescription() + ": ";
  if (answer == "Y") return "";
  if (!complete && answer.empty()) {
    return where + "the display did not answer within " + Duration(deadlineMs);
  }
  if (!answer.empty() && answer[0] == 'N') return where + answer.substr(1);
  return where + "the window test ended without an answer";
}

}  // namespace mz
