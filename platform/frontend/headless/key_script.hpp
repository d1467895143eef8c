// The key-script language of the headless front end: whitespace-separated tokens, "#" to the
// end of the line a comment. Keys ENTER ESC UP DOWN PGUP PGDN F9 CTRLZ SPACE; a single
// printable character; "text" (each character a key; \" and \\ stand for " and \); presses
// lclick:COL,ROW (the centre pixel of a text cell), lclickpx:X,Y and rclick; snap:NAME (dumps of
// the screen at that moment). A token with a leading "+" joins the group of the token before
// it, so its input arrives together with that token's. Characters outside ASCII are given in
// UTF-8 and become Shift JIS keys.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// What one idle step delivers.
struct ScriptGroup {
  std::vector<ScriptAction> actions;
  int line = 0;  // line of the group's first token
};

class KeyScriptError : public std::runtime_error {
 public:
  KeyScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_ = 0;
};

// Throws KeyScriptError for the first fault of the script.
std::vector<ScriptGroup> ParseKeyScript(std::string_view script);

}  // namespace mz
