// The terminal's input decoder fed the byte sequences terminals send: cursor and function keys
// in CSI and SS3 forms, a lone ESC after the escape delay, SGR and X10 mouse reports, UTF-8
// text turned into Shift JIS keys.
#ifdef MIZARO_HAVE_TTY
#include "platform/frontend/tty/tty_input.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/input.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

// Events as "UP ESC K(82 A0) L(10,5) R(3,4)": named keys by name, others in hex.
std::string Name(const std::string& key) {
  struct {
    const std::string& key;
    const char* name;
  } kNames[] = {{key::kEnter, "ENTER"},   {key::kEsc, "ESC"},   {key::kCtrlZ, "CTRLZ"},
                {key::kUp, "UP"},         {key::kDown, "DOWN"}, {key::kPageUp, "PGUP"},
                {key::kPageDown, "PGDN"}, {key::kF9, "F9"}};
  for (const auto& n : kNames) {
    if (key == n.key) return n.name;
  }
  return "K(" + test::Hex(key) + ")";
}

struct Recorder {
  std::string events;
  TtyInputParser parser{[this](const TtyEvent& e) {
    if (!events.empty()) events += ' ';
    auto at = [&] { return "(" + std::to_string(e.column) + "," + std::to_string(e.row) + ")"; };
    switch (e.kind) {
      case TtyEvent::Kind::kKey:
        events += Name(e.key);
        break;
      case TtyEvent::Kind::kLeftPress:
        events += "L" + at();
        break;
      case TtyEvent::Kind::kRightPress:
        events += "R" + at();
        break;
    }
  }};
};

TEST(TtyInput, SequencesBecomeKeysAndPresses) {
  struct {
    std::string bytes;  // UTF-8, as the terminal sends it
    bool delayOver;     // the escape delay ran out after the bytes
    const char* events;
    bool pending = false;  // a sequence is still open at the end
  } kCases[] = {
      {"\x1b[A\x1b[B\x1bOA\x1bOB", false, "UP DOWN UP DOWN"},
      {"\x1b[1;5A\x1b[1;2B", false, "UP DOWN"},  // with modifiers
      {"\x1b[5~\x1b[6~\x1b[20~", false, "PGUP PGDN F9"},
      // Keys the machine has no use for: right, left, home, F5, F1, Insert.
      {"\x1b[C\x1b[D\x1b[H\x1b[15~\x1bOP\x1b[2~", false, ""},
      {"\x1bOM", false, "ENTER"},  // keypad Enter in application mode
      {"\r\n\x1a", false, "ENTER ENTER CTRLZ"},
      {"\x7f\t\x03", false, "K(08) K(09) K(03)"},
      // ESC on its own is only known once the delay is over.
      {"\x1b", false, "", true},
      {"\x1b", true, "ESC"},
      {"\x1b\x1b", true, "ESC ESC"},
      {"\x1b\x1b[A", false, "ESC UP"},
      {"\x1bx", false, "ESC K(78)"},  // Alt-x
      // An unfinished sequence is dropped when the delay is over, never typed as text.
      {"\x1b[", true, ""},
      {"\x1b[<0;10", true, ""},
      {"\x1b[", false, "", true},
      // A control character breaks a sequence and is read on its own.
      {"\x1b[1\r", false, "ENTER"},
      {"\x1b[1\x1b[B", false, "DOWN"},
      // SGR mouse reports: presses count, releases, motion, wheel and the middle button do not.
      {"\x1b[<0;10;5M\x1b[<0;10;5m", false, "L(10,5)"},
      {"\x1b[<2;80;25M\x1b[<2;80;25m", false, "R(80,25)"},
      {"\x1b[<4;7;8M\x1b[<16;9;9M", false, "L(7,8) L(9,9)"},  // with Shift, with Ctrl
      {"\x1b[<1;3;3M\x1b[<32;3;3M\x1b[<64;3;3M\x1b[<65;3;3M", false, ""},
      {"\x1b[<0;200;100M", false, "L(200,100)"},  // beyond the screen: the front end decides
      {"\x1b[<0;0;5M\x1b[<0;5M\x1b[<0;1;1;1M\x1b[<0;;1M", false, ""},
      // X10 reports: button, column and row as characters offset by 32.
      {"\x1b[M !!\x1b[M#!!", false, "L(1,1)"},
      {"\x1b[M\"*+", false, "R(10,11)"},
      // Text: one key per character, in Shift JIS.
      {"aZ1 ~\\", false, "K(61) K(5A) K(31) K(20) K(7E) K(5C)"},
      {test::ToUtf8("あア亜ｱ"), false, "K(82 A0) K(83 41) K(88 9F) K(B1)"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", false, ""},  // no Shift JIS for these
      {"x\x1b[Ay\x1b[<0;1;2Mz", false, "K(78) UP K(79) L(1,2) K(7A)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(test::Hex(c.bytes));
    Recorder r;
    r.parser.FeedUtf8(c.bytes);
    if (c.delayOver) r.parser.EscapeDelayOver();
    EXPECT_EQ(r.events, c.events);
    EXPECT_EQ(r.parser.Pending(), c.pending);
  }
}

TEST(TtyInput, SequenceSplitAcrossReadsIsWhole) {
  Recorder r;
  for (char ch : std::string("\x1b[<2;4;6M\x1b[6~")) {
    r.parser.FeedUtf8(std::string(1, ch));
  }
  EXPECT_EQ(r.events, "R(4,6) PGDN");
}

TEST(TtyInput, RunawaySequenceIsDroppedAndInputGoesOn) {
  Recorder r;
  r.parser.FeedUtf8("\x1b[" + std::string(100, '1') + "A");
  r.parser.FeedUtf8("b\x1b[A");
  EXPECT_EQ(r.events, "K(62) UP");
}

}  // namespace
}  // namespace mz
#endif  // MIZARO_HAVE_TTY
