#include "platform/frontend/tty/tty_input.hpp"

#include <optional>
#include <vector>

#include "platform/input.hpp"
#include "platform/sjis_unicode.hpp"

namespace mz {
namespace {

constexpr char32_t kEscChar = 0x1B;
// Longer than any sequence a terminal sends as input: a runaway is dropped.
constexpr size_t kMaxSequence = 32;

bool IsCsiFinal(char32_t ch) { return ch >= 0x40 && ch <= 0x7E; }
bool IsCsiMiddle(char32_t ch) { return ch >= 0x20 && ch <= 0x3F; }

// The decimal fields of "12;3;45" (an empty or malformed field gives -1).
std::vector<int> Fields(std::u32string_view text) {
  std::vector<int> out;
  int value = -1;
  bool ok = true;
  for (char32_t ch : text) {
    if (ch == ';') {
      out.push_back(ok ? value : -1);
      value = -1, ok = true;
    } else if (ch >= '0' && ch <= '9' && value < 100000) {
      value = (value < 0 ? 0 : value * 10) + static_cast<int>(ch - '0');
    } else {
      ok = false;
    }
  }
  out.push_back(ok ? value : -1);
  return out;
}

}  // namespace

void TtyInputParser::Key(std::string text) {
  TtyEvent e;
  e.kind = TtyEvent::Kind::kKey;
  e.key = std::move(text);
  sink_(e);
}

void TtyInputParser::FeedUtf8(std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t before = pos;
    std::optional<char32_t> ch = DecodeUtf8(utf8, pos);
    if (pos == before) ++pos;
    if (ch) Feed(*ch);
  }
}

void TtyInputParser::Feed(char32_t ch) {
  if (sequence_.empty()) {
    if (ch == kEscChar) {
      sequence_ += ch;
    } else {
      Ordinary(ch);
    }
    return;
  }
  if (sequence_.size() == 1) {  // after ESC
    if (ch == '[' || ch == 'O') {
      sequence_ += ch;
    } else if (ch == kEscChar) {
      Key(key::kEsc);  // ESC ESC: the first was the key, the second may start a sequence
    } else {
      sequence_.clear();
      Key(key::kEsc);
      Ordinary(ch);
    }
    return;
  }
  if (sequence_.size() >= 3 && sequence_.compare(0, 3, U"\x1b[M") == 0) {
    sequence_ += ch;  // X10 mouse report: three raw characters follow
    if (sequence_.size() == 6) FinishX10();
    return;
  }
  if (sequence_[1] == 'O') {
    if (IsCsiFinal(ch)) {
      FinishSs3(ch);
    } else {
      sequence_.clear();
      Feed(ch);
    }
    return;
  }
  // CSI
  if (ch == 'M' && sequence_.size() == 2) {
    sequence_ += ch;
  } else if (IsCsiFinal(ch)) {
    if (overlong_) {
      sequence_.clear();  // a runaway ends here, unread
      overlong_ = false;
    } else {
      FinishCsi(ch);
    }
  } else if (IsCsiMiddle(ch)) {
    if (sequence_.size() < kMaxSequence) {
      sequence_ += ch;
    } else {
      overlong_ = true;
    }
  } else {
    sequence_.clear();  // broken: the character that cannot continue it is read afresh
    overlong_ = false;
    Feed(ch);
  }
}

void TtyInputParser::EscapeDelayOver() {
  if (sequence_.size() == 1) Key(key::kEsc);
  sequence_.clear();
  overlong_ = false;
}

void TtyInputParser::Ordinary(char32_t ch) {
  switch (ch) {
    case '\r':
    case '\n':
      Key(key::kEnter);
      return;
    case 0x7F:  // the terminal's backspace is the PC's BS
      Key("\x08");
      return;
    default:
      break;
  }
  if (ch < 0x80) {
    Key(std::string(1, static_cast<char>(ch)));
    return;
  }
  if (std::optional<std::string> sjis = UnicodeToSjis(ch)) Key(*sjis);
}

void TtyInputParser::FinishCsi(char32_t final) {
  std::u32string params = sequence_.substr(2);
  sequence_.clear();
  if (!params.empty() && params[0] == '<') {
    // SGR mouse report: ESC [ < button ; column ; row M (press) or m (release).
    std::vector<int> f = Fields(std::u32string_view(params).substr(1));
    if (final == 'M' && f.size() == 3) Press(f[0], f[1], f[2]);
    return;
  }
  int first = Fields(params)[0];
  switch (final) {
    case 'A':
      Key(key::kUp);
      break;
    case 'B':
      Key(key::kDown);
      break;
    case '~':
      if (first == 5) Key(key::kPageUp);
      if (first == 6) Key(key::kPageDown);
      if (first == 20) Key(key::kF9);
      break;
    default:
      break;  // keys the machine has no use for
  }
}

void TtyInputParser::FinishSs3(char32_t final) {
  sequence_.clear();
  switch (final) {
    case 'A':
      Key(key::kUp);
      break;
    case 'B':
      Key(key::kDown);
      break;
    case 'M':  // Enter on the keypad in application mode
      Key(key::kEnter);
      break;
    default:
      break;
  }
}

void TtyInputParser::FinishX10() {
  const int button = static_cast<int>(sequence_[3]) - 32;
  const int column = static_cast<int>(sequence_[4]) - 32;
  const int row = static_cast<int>(sequence_[5]) - 32;
  sequence_.clear();
  Press(button, column, row);
}

void TtyInputParser::Press(int button, int column, int row) {
  if (button < 0 || (button & (32 | 64)) || column < 1 || row < 1) return;  // motion, wheel
  TtyEvent e;
  if ((button & 3) == 0) {
    e.kind = TtyEvent::Kind::kLeftPress;
  } else if ((button & 3) == 2) {
    e.kind = TtyEvent::Kind::kRightPress;
  } else {
    return;  // the middle button, a release
  }
  e.column = column;
  e.row = row;
  sink_(e);
}

}  // namespace mz
