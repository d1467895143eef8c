/*
 * Turns key-script text into ScriptActions with one Parser used in two passes. The KeyScript
 * constructor runs it over the whole text with a callback that drops the actions, which finds
 * faults and counts the groups; NextGroup then runs it one group at a time from the saved
 * position. The Parser works on references to its caller's position and line, so progress outlasts
 * each short-lived Parser.
 */
#include "platform/frontend/headless/key_script.hpp"

#include <charconv>
#include <optional>

#include "platform/input.hpp"
#include "platform/sjis_unicode.hpp"

namespace mz {
namespace {

struct NamedKey {
  std::string_view name;
  const std::string& key;
};

const NamedKey kNamedKeys[] = {
    {"ENTER", key::kEnter}, {"ESC", key::kEsc},       {"UP", key::kUp}, {"DOWN", key::kDown},
    {"PGUP", key::kPageUp}, {"PGDN", key::kPageDown}, {"F9", key::kF9}, {"CTRLZ", key::kCtrlZ},
};

// Unlike std::isspace this ignores the locale and accepts negative values, which UTF-8 bytes have
// where char is signed.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The Shift JIS key of one UTF-8 character.
std::string KeyOf(char32_t cp, int line) {
  if (cp < 0x20 || cp == 0x7F) throw KeyScriptError(line, "control character in the script");
  std::optional<std::string> sjis = UnicodeToSjis(cp);
  if (!sjis) {
    std::string utf8;
    AppendUtf8(utf8, cp);
    throw KeyScriptError(line, "no Shift JIS key for '" + utf8 + "'");
  }
  return *sjis;
}

// "COL,ROW" or "X,Y" in the given ranges.
std::pair<int, int> ParsePair(std::string_view text, int maxA, int minA, int maxB, int minB,
                              std::string_view token, int line) {
  size_t comma = text.find(',');
  auto number = [&](std::string_view t, int min, int max) {
    int v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars accepts a minus sign, so without the sign test "-0" would pass as 0. The end test
    // refuses trailing text: in "1,2,3" the second number is read from "2,3" and stops at the
    // comma.
    if (t.empty() || t[0] == '-' || t[0] == '+' || ec != std::errc() ||
        end != t.data() + t.size() || v < min || v > max) {
      throw KeyScriptError(line, "bad position in '" + std::string(token) + "' (" +
                                     std::to_string(min) + "-" + std::to_string(max) + ")");
    }
    return v;
  };
  if (comma == std::string_view::npos) {
    throw KeyScriptError(line,
                         "'" + std::string(token) + "' needs two numbers separated by a comma");
  }
  return {number(text.substr(0, comma), minA, maxA), number(text.substr(comma + 1), minB, maxB)};
}

using Deliver = std::function<void(const ScriptAction&)>;

// Reads groups from the text at a position, for the check of the whole script and for the
// delivery of each group.
class Parser {
 public:
  Parser(std::string_view s, size_t& pos, int& line) : s_(s), pos_(pos), line_(line) {}

  // One group: a token and the type-ahead tokens after it. False at the end of the text.
  bool Group(const Deliver& deliver, int& groupLine) {
    SkipBlanksAndComments();
    if (pos_ >= s_.size()) return false;
    groupLine = line_;
    // Group takes in every joined token before it returns, so a joining "+" can only turn up here
    // at the start of the script.
    if (TypeAhead()) throw KeyScriptError(line_, "'+' needs a token before it");
    Token(line_, deliver);
    // Blanks, comments and line ends may stand before the "+". "A +ENTER" followed by "B" on the
    // next line makes two groups, A with ENTER and then B. In "A + B" the "+" stands alone and is
    // a key in a group of its own.
    for (;;) {
      SkipBlanksAndComments();
      if (pos_ >= s_.size() || !TypeAhead()) return true;
      ++pos_;
      Token(line_, deliver);
    }
  }

 private:
  // A "+" that joins the token right after it to the group before.
  bool TypeAhead() const {
    // Reads s_[pos_] unchecked, so callers first make sure that the text has not ended.
    return s_[pos_] == '+' && pos_ + 1 < s_.size() && !IsSpace(s_[pos_ + 1]) && s_[pos_ + 1] != '#';
  }

  void SkipBlanksAndComments() {
    // A comment stops before its line end, which the next round consumes and counts. Tokens cannot
    // contain a line end, so this is the one place where line_ has to advance.
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (IsSpace(c)) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  void Token(int line, const Deliver& deliver) {
    if (s_[pos_] == '"') return QuotedText(line, deliver);
    size_t start = pos_;
    // "#" ends a token even without a blank before it, so "ENTER#x" is ENTER and a comment, and
    // the key "#" has to be written in quotes.
    while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '#') {
      if (s_[pos_] == '"')
        throw KeyScriptError(line, "a quote inside a token; write \"text\" apart");
      ++pos_;
    }
    std::string_view t = s_.substr(start, pos_ - start);
    deliver(Word(t, line));
  }

  ScriptAction Word(std::string_view t, int line) {
    ScriptAction a;
    for (const NamedKey& k : kNamedKeys) {
      if (t == k.name) {
        a.key = k.key;
        return a;
      }
    }
    if (t == "SPACE") {
      a.key.assign(1, ' ');
      return a;
    }
    if (t == "rclick") {
      a.kind = ScriptAction::Kind::kRightPress;
      return a;
    }
    if (t.starts_with("lclick:")) {
      auto [col, row] = ParsePair(t.substr(7), 80, 1, 25, 1, t, line);
      a.kind = ScriptAction::Kind::kLeftPress;
      // Cells are 8 x 16 pixels and counted from 1: lclick:80,25 gives x = 79 * 8 + 4 = 636 and y
      // = 24 * 16 + 8 = 392.
      a.xPx = (col - 1) * 8 + 4;
      a.yPx = (row - 1) * 16 + 8;
      return a;
    }
    if (t.starts_with("lclickpx:")) {
      auto [x, y] = ParsePair(t.substr(9), 639, 0, 399, 0, t, line);
      a.kind = ScriptAction::Kind::kLeftPress;
      a.xPx = x;
      a.yPx = y;
      return a;
    }
    if (t.starts_with("snap:")) {
      if (t.size() == 5) throw KeyScriptError(line, "snap: needs a name");
      a.kind = ScriptAction::Kind::kSnap;
      a.name = std::string(t.substr(5));
      return a;
    }
    // A single character.
    size_t p = 0;
    std::optional<char32_t> cp = DecodeUtf8(t, p);
    if (!cp) throw KeyScriptError(line, "the script is not valid UTF-8");
    // Bytes left after the first character mean a word that nothing above matched; names are
    // compared in exact case, so "enter" ends here too.
    if (p != t.size()) throw KeyScriptError(line, "unknown token '" + std::string(t) + "'");
    a.key = KeyOf(*cp, line);
    return a;
  }

  // Each character a key, delivered as it is read.
  void QuotedText(int line, const Deliver& deliver) {
    ++pos_;  // opening quote
    bool empty = true;
    // One action is reused for all characters, so a receiver that wants to keep it must copy it.
    ScriptAction a;
    for (;;) {
      if (pos_ >= s_.size() || s_[pos_] == '\n')
        throw KeyScriptError(line, "text without its closing quote");
      char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        break;
      }
      char32_t cp = 0;
      if (c == '\\') {
        if (pos_ + 1 >= s_.size() || (s_[pos_ + 1] != '"' && s_[pos_ + 1] != '\\')) {
          throw KeyScriptError(line, "unknown escape in text (only \\\" and \\\\)");
        }
        cp = static_cast<unsigned char>(s_[pos_ + 1]);
        pos_ += 2;
      } else {
        std::optional<char32_t> d = DecodeUtf8(s_, pos_);
        if (!d) throw KeyScriptError(line, "the script is not valid UTF-8");
        cp = *d;
      }
      a.key = KeyOf(cp, line);
      deliver(a);
      empty = false;
    }
    if (empty) throw KeyScriptError(line, "empty text \"\"");
    // "AB"+ENTER without a blank is refused; "AB" +ENTER joins the two.
    if (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '#') {
      throw KeyScriptError(line, "text must be followed by a blank");
    }
  }

  std::string_view s_;
  size_t& pos_;
  int& line_;
};

// Where the script's tokens begin: after a UTF-8 byte-order mark.
size_t Start(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

}  // namespace

KeyScript::KeyScript(std::string text) : text_(std::move(text)), pos_(Start(text_)) {
  // The check moves local copies, so pos_ and line_ still point at the first group for NextGroup.
  // text_ is declared before pos_ and thus already filled when Start reads it.
  size_t pos = pos_;
  int line = 1, groupLine = 0;
  Parser check(text_, pos, line);
  const Deliver nothing = [](const ScriptAction&) {};
  while (check.Group(nothing, groupLine)) ++groups_;
}

// A new Parser for each call means that no view of text_ is stored, so a KeyScript can be copied
// or moved between calls. If `action` throws, the group is not counted as delivered, though pos_
// has already moved past the tokens read.
bool KeyScript::NextGroup(const std::function<void(const ScriptAction&)>& action, int& line) {
  if (!Parser(text_, pos_, line_).Group(action, line)) return false;
  ++delivered_;
  return true;
}

KeyScript ParseKeyScript(std::string_view script) { return KeyScript(std::string(script)); }

KeyScript ReadKeyScript(std::istream& in, const std::string& name) {
  std::string text;
  char piece[64 * 1024];
  for (;;) {
    in.read(piece, sizeof piece);
    const auto got = static_cast<size_t>(in.gcount());
    // Tested before the append, so the text never grows past the limit; a script of exactly that
    // size is accepted.
    if (text.size() + got > kMaxKeyScriptBytes) {
      throw std::runtime_error("the key script " + name + " is larger than " +
                               std::to_string(kMaxKeyScriptBytes >> 20) + " MiB");
    }
    text.append(piece, got);
    // A short last read sets the fail bit along with eof, so eof must be tested first or a normal
    // end would count as an error. 100000 bytes arrive as 65536 and then 34464 with eof set.
    if (in.eof()) break;
    if (!in) throw std::runtime_error("cannot read the key script " + name);
  }
  if (in.bad()) throw std::runtime_error("cannot read the key script " + name);
  return KeyScript(std::move(text));
}

}  // namespace mz
