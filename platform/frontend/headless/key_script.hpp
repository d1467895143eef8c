// The key-script language of the headless front end: whitespace-separated tokens, "#" to the
// end of the line a comment. Keys ENTER ESC UP DOWN PGUP PGDN F9 CTRLZ SPACE; a single
// printable character; "text" (each character a key; \" and \\ stand for " and \); presses
// lclick:COL,ROW (the centre pixel of a text cell), lclickpx:X,Y and rclick; snap:NAME (dumps of
// the screen at that moment). A token with a leading "+" joins the group of the token before
// it, so its input arrives together with that token's. Characters outside ASCII are given in
// UTF-8 and become Shift JIS keys.
// A script is checked whole when it is made, then read group by group: what a group delivers is
// worked out from the text when it is due, so the memory a script takes is its text's however
// many keys it types. A script file is read as a stream up to kMaxKeyScriptBytes.
#pragma once
#include <cstddef>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mz {

struct ScriptAction {
  enum class Kind { kKey, kLeftPress, kRightPress, kSnap };
  Kind kind = Kind::kKey;
  std::string key;   // kKey: the key text (Shift JIS)
  int xPx = 0;       // kLeftPress
  int yPx = 0;       // kLeftPress
  std::string name;  // kSnap: the dumps' base name (UTF-8 host path)

  bool operator==(const ScriptAction&) const = default;
};

class KeyScriptError : public std::runtime_error {
 public:
  KeyScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_ = 0;
};

class KeyScript {
 public:
  KeyScript() = default;
  // Throws KeyScriptError for the first fault of the script.
  explicit KeyScript(std::string text);

  // Hands the actions of the next group (what one idle step delivers) to `action` in order and
  // sets `line` to the line of its first token; false when no group is left.
  bool NextGroup(const std::function<void(const ScriptAction&)>& action, int& line);
  size_t Remaining() const { return groups_ - delivered_; }

 private:
  std::string text_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t groups_ = 0;
  size_t delivered_ = 0;
};

// Throws KeyScriptError for the first fault of the script.
KeyScript ParseKeyScript(std::string_view script);

inline constexpr size_t kMaxKeyScriptBytes = size_t{16} << 20;

// Reads a script from a stream (a file, a pipe, a device) piece by piece; throws
// std::runtime_error naming `name` when it cannot be read or holds more than
// kMaxKeyScriptBytes, KeyScriptError for the first fault of the script.
KeyScript ReadKeyScript(std::istream& in, const std::string& name);

}  // namespace mz
