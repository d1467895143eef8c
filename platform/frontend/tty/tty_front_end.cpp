// The terminal front end (ncursesw): draws the composed rows of tty_compose, feeds the keys and
// mouse presses decoded by tty_input, throttles presentation and leaves the terminal as it found
// it however the program ends (a crash signal included).
//
// A terminal of 80 x 25 or more shows the whole display. One of 24 rows shows rows 1-24 while
// row 25 shows nothing, and rows 2-25 while it does, with the mark "^" in the top right corner
// (beside the display when the terminal is wider) saying that row 1 is above. A smaller
// terminal shows a request to enlarge it, and the keys and clicks typed meanwhile are dropped:
// the user cannot see what they would do.
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

#include "platform/errors.hpp"
#include "platform/frontend/frontend_factory.hpp"
#include "platform/frontend/tty/tty_compose.hpp"
#include "platform/frontend/tty/tty_input.hpp"

namespace mz {
namespace {

constexpr int kPollsPerCheck = 1024;         // Pump calls between looks at the clock
constexpr int64_t kFrameNs = 33'333'333;     // at most 30 frames a second
constexpr int64_t kEscDelayNs = 25'000'000;  // a lone ESC is the key after this
constexpr int kIdleBoundMs = 1000;           // longest sleep when nothing is due
constexpr int kEscDelayMs = 25;
constexpr int kLeastLines = TextScreen::kRows - 1;
constexpr int kLeastColumns = TextScreen::kColumns;
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void WriteAll(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, length);
    if (n <= 0) return;
    bytes += n, length -= static_cast<size_t>(n);
  }
}

// What a signal handler needs to give the terminal back: the shell's modes and the bytes that
// leave the full-screen state, prepared while the front end starts (the handler only writes).
struct EmergencyRestore {
  volatile sig_atomic_t armed = 0;
  termios shellModes{};
  char bytes[512] = {};
  size_t length = 0;
};
EmergencyRestore gRestore;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
                                 SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount] = {};

void RestoreTerminalNow() {
  if (!gRestore.armed) return;
  gRestore.armed = 0;
  WriteAll(gRestore.bytes, gRestore.length);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &gRestore.shellModes);
}

void OnCrashSignal(int sig) {
  RestoreTerminalNow();
  for (int i = 0; i < kSignalCount; ++i) {
    if (kCrashSignals[i] == sig && gInstalled[i]) sigaction(sig, &gPrevious[i], nullptr);
  }
  raise(sig);  // delivered, with the previous disposition, once this handler returns
}

void InstallCrashHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction previous {};
    if (sigaction(kCrashSignals[i], nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;  // ignored (nohup): leave it so
    struct sigaction act {};
    act.sa_handler = OnCrashSignal;
    sigemptyset(&act.sa_mask);
    if (sigaction(kCrashSignals[i], &act, &gPrevious[i]) == 0) gInstalled[i] = true;
  }
}

void RemoveCrashHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (gInstalled[i]) sigaction(kCrashSignals[i], &gPrevious[i], nullptr);
    gInstalled[i] = false;
  }
}

void AppendCapability(std::string& out, const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s != nullptr && s != reinterpret_cast<char*>(-1)) out += s;
}

// xterm's mouse reports are offered by the xterm family and the multiplexers.
bool TerminalReportsMouse() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  for (const char* prefix : {"xterm", "tmux", "screen", "rxvt", "alacritty", "kitty", "foot",
                             "wezterm", "vte", "gnome", "konsole", "st-", "putty"}) {
    if (std::strncmp(term, prefix, std::strlen(prefix)) == 0) return true;
  }
  char* kmous = tigetstr(const_cast<char*>("kmous"));
  return kmous != nullptr && kmous != reinterpret_cast<char*>(-1) && *kmous != '\0';
}

// The locale ncursesw needs to read and write UTF-8. A plain C locale falls back to C.UTF-8.
void UseUtf8Locale() {
  setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  const char* previous = setlocale(LC_CTYPE, nullptr);
  std::string name = previous ? previous : "";
  if ((name == "C" || name == "POSIX") && setlocale(LC_CTYPE, "C.UTF-8") != nullptr &&
      std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
    return;
  }
  setlocale(LC_CTYPE, name.c_str());
  throw std::runtime_error("the terminal needs a UTF-8 locale (LANG=" + name +
                           "); try LANG=C.UTF-8");
}

class TtyFrontEnd : public FrontEnd {
 public:
  TtyFrontEnd(Machine& machine, const MachineOptions& options);
  ~TtyFrontEnd() override;
  TtyFrontEnd(const TtyFrontEnd&) = delete;
  TtyFrontEnd& operator=(const TtyFrontEnd&) = delete;

  void Pump() override {
    if (++polls_ < kPollsPerCheck) return;
    polls_ = 0;
    ReadInput(0, false);
    PresentIfDue(NowNs());
  }
  void Idle() override;
  void Service() override {
    ReadInput(0, false);
    PresentIfDue(NowNs());
  }

 private:
  bool Dirty() const {
    return fullRedraw_ || machine_.text.Generation() != shownText_ ||
           machine_.plane.Generation() != shownPlane_;
  }
  void PresentIfDue(int64_t now) {
    if (Dirty() && now >= nextFrameNs_) Present(now);
  }
  void Present(int64_t now);
  bool TooSmall() const {
    int lines = 0, columns = 0;
    getmaxyx(stdscr, lines, columns);
    return lines < kLeastLines || columns < kLeastColumns;
  }
  void DrawTooSmall(int lines, int columns);
  void DrawRowOneMark(int columns);
  void DrawCell(int row, int column, const TermCell& cell);
  void CheckSize();
  // Waits up to timeoutMs (0: only looks) for input and hands what came to the parser. A
  // terminal that has gone away ends the program when mayEnd.
  void ReadInput(int timeoutMs, bool mayEnd);
  void OnEvent(const TtyEvent& e);
  short Pair(uint8_t foreground, uint8_t background) const;

  Machine& machine_;
  SCREEN* screen_ = nullptr;
  TtyInputParser parser_;
  bool mouse_ = false;
  bool colours_ = false;
  bool bright_ = false;
  int polls_ = 0;
  int64_t nextFrameNs_ = 0;
  int64_t escDeadlineNs_ = 0;
  uint64_t shownText_ = 0, shownPlane_ = 0;
  bool fullRedraw_ = true;
  int drawnLines_ = 0, drawnColumns_ = 0;  // the terminal's size at the last frame
  int firstShownRow_ = 1;                  // the display row on the terminal's first line
  int hangUps_ = 0;
  TermRow shown_[TextScreen::kRows] = {};
};

TtyFrontEnd::TtyFrontEnd(Machine& machine, const MachineOptions& options)
    : machine_(machine), parser_([this](const TtyEvent& e) { OnEvent(e); }) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    throw std::runtime_error("TERM names no terminal that can be drawn on");
  }
  UseUtf8Locale();
  if (tcgetattr(STDIN_FILENO, &gRestore.shellModes) != 0) {
    throw std::runtime_error("cannot read the terminal's modes");
  }
  // Before the terminal library starts, so that it leaves these signals to us: the handlers
  // restore the terminal and end the program as the signal would have.
  InstallCrashHandlers();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    RemoveCrashHandlers();
    throw std::runtime_error(std::string("the terminal type '") + term + "' is not known");
  }
  set_term(screen_);
  set_escdelay(kEscDelayMs);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // the parser reads the sequences itself (mouse reports among them)
  nodelay(stdscr, TRUE);
  curs_set(0);
  // Every key is the program's: Ctrl-Z (26) does not suspend, Ctrl-S does not stop the output.
  // Ctrl-C still interrupts, and the terminal is restored on the way out.
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
  }
  if (has_colors() && start_color() == OK) {
    bright_ = COLORS >= 16;
    colours_ = COLOR_PAIRS > 64;
    static constexpr short kCursesColour[8] = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};
    for (int bg = 0; colours_ && bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        auto shade = [&](int c) {
          return static_cast<short>(kCursesColour[c] + (bright_ && c != 0 ? 8 : 0));
        };
        init_pair(Pair(static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)), shade(fg), shade(bg));
      }
    }
  }

  std::string restore = kMouseOff;
  AppendCapability(restore, "sgr0");
  AppendCapability(restore, "cnorm");
  AppendCapability(restore, "rmcup");
  if (restore.size() < sizeof gRestore.bytes) {
    std::memcpy(gRestore.bytes, restore.data(), restore.size());
    gRestore.length = restore.size();
  }
  gRestore.armed = 1;

  mouse_ = !options.noMouse && TerminalReportsMouse();
  if (!mouse_) machine_.pointer.SetPresent(false);
  Present(NowNs());
  if (mouse_) WriteAll(kMouseOn, sizeof kMouseOn - 1);
}

TtyFrontEnd::~TtyFrontEnd() {
  if (mouse_) WriteAll(kMouseOff, sizeof kMouseOff - 1);
  endwin();
  delscreen(screen_);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &gRestore.shellModes);
  gRestore.armed = 0;
  RemoveCrashHandlers();
}

short TtyFrontEnd::Pair(uint8_t foreground, uint8_t background) const {
  return static_cast<short>(1 + (foreground & 7) + 8 * (background & 7));
}

void TtyFrontEnd::Idle() {
  int64_t now = NowNs();
  CheckSize();
  PresentIfDue(now);
  int64_t waitNs = int64_t{kIdleBoundMs} * 1'000'000;
  if (Dirty()) waitNs = std::min(waitNs, nextFrameNs_ - now);
  if (parser_.Pending()) waitNs = std::min(waitNs, escDeadlineNs_ - now);
  int waitMs = waitNs <= 0 ? 0 : static_cast<int>((waitNs + 999'999) / 1'000'000);
  ReadInput(waitMs, true);
}

void TtyFrontEnd::ReadInput(int timeoutMs, bool mayEnd) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&fd, 1, timeoutMs);
  int64_t now = NowNs();
  if (ready > 0) {
    bool got = false;
    wint_t ch = 0;
    for (int r; (r = get_wch(&ch)) != ERR;) {
      got = true;
      if (r == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) fullRedraw_ = true;
        continue;
      }
      parser_.Feed(static_cast<char32_t>(ch));
    }
    if (got) {
      hangUps_ = 0;
      escDeadlineNs_ = now + kEscDelayNs;
    } else if (mayEnd && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      // The terminal went away: nothing more can be read or shown.
      if (++hangUps_ > 3) throw ProgramEnd{1};
    }
  }
  if (parser_.Pending() && now >= escDeadlineNs_) parser_.EscapeDelayOver();
}

void TtyFrontEnd::OnEvent(const TtyEvent& e) {
  if (TooSmall()) return;  // the request to enlarge the terminal is all there is to see
  switch (e.kind) {
    case TtyEvent::Kind::kKey:
      machine_.keyboard.Push(e.key);
      break;
    case TtyEvent::Kind::kLeftPress: {
      const int row = e.row + firstShownRow_ - 1;
      if (e.column <= TextScreen::kColumns && row <= TextScreen::kRows) {
        machine_.pointer.PressLeft((e.column - 1) * 8 + 4, (row - 1) * 16 + 8);
      }
      break;
    }
    case TtyEvent::Kind::kRightPress:
      machine_.pointer.PressRight();
      break;
  }
}

void TtyFrontEnd::CheckSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  if (ws.ws_row != LINES || ws.ws_col != COLS) {
    resizeterm(ws.ws_row, ws.ws_col);
    fullRedraw_ = true;
  }
}

void TtyFrontEnd::DrawTooSmall(int lines, int columns) {
  erase();
  const std::string texts[] = {
      "MIZARO needs a terminal of at least " + std::to_string(kLeastColumns) + " x " +
          std::to_string(kLeastLines) + ".",
      "This one is " + std::to_string(columns) + " x " + std::to_string(lines) +
          ": please make it larger.",
      "Keys typed until then are ignored.",
  };
  int top = std::max(0, lines / 2 - 1);
  for (const std::string& s : texts) {
    int left = std::max(0, (columns - static_cast<int>(s.size())) / 2);
    mvaddnstr(top++, left, s.c_str(), std::max(0, columns - left));
  }
}

void TtyFrontEnd::DrawRowOneMark(int columns) {
  cchar_t c{};
  const wchar_t text[2] = {L'^', 0};
  setcchar(&c, text, A_REVERSE, 0, nullptr);
  mvadd_wch(0, std::min(columns, kLeastColumns + 1) - 1, &c);
}

void TtyFrontEnd::DrawCell(int row, int column, const TermCell& cell) {
  wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
  attr_t attrs = cell.blink ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colours_) {
    pair = Pair(cell.foreground, cell.background);
  } else if (cell.background != kTermBlack) {
    attrs |= A_REVERSE;
  }
  cchar_t c{};
  setcchar(&c, text, attrs, pair, nullptr);
  mvadd_wch(row - 1, column - 1, &c);  // the bottom-right cell reports ERR, yet is drawn
}

void TtyFrontEnd::Present(int64_t now) {
  int lines = 0, columns = 0;
  getmaxyx(stdscr, lines, columns);
  bool full = fullRedraw_;
  shownText_ = machine_.text.Generation();
  shownPlane_ = machine_.plane.Generation();
  fullRedraw_ = false;
  nextFrameNs_ = now + kFrameNs;
  if (lines != drawnLines_ || columns != drawnColumns_) full = true;
  drawnLines_ = lines, drawnColumns_ = columns;
  if (lines < kLeastLines || columns < kLeastColumns) {
    DrawTooSmall(lines, columns);
    refresh();
    return;
  }
  TermRow composed[TextScreen::kRows];
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    composed[row - 1] = ComposeRow(machine_.text, machine_.plane, row);
  }
  const int first =
      lines >= TextScreen::kRows || !RowShowsAnything(composed[TextScreen::kRows - 1]) ? 1 : 2;
  if (first != firstShownRow_) full = true;  // every line shows another row now
  firstShownRow_ = first;
  if (full) erase();
  const int last = std::min(TextScreen::kRows, first + lines - 1);
  for (int row = first; row <= last; ++row) {
    const TermRow& cells = composed[row - 1];
    if (!full && cells == shown_[row - 1]) continue;
    shown_[row - 1] = cells;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      if (cells[column - 1].ch != 0) DrawCell(row - first + 1, column, cells[column - 1]);
    }
  }
  if (first > 1) DrawRowOneMark(columns);  // over the first line's last cell, drawn or not
  refresh();
}

}  // namespace

std::unique_ptr<FrontEnd> MakeTtyFrontEnd(Machine& machine, const MachineOptions& options) {
  return std::make_unique<TtyFrontEnd>(machine, options);
}

}  // namespace mz
