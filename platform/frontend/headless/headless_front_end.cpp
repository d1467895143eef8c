#include "platform/frontend/headless/headless_front_end.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/dump.hpp"
#include "platform/errors.hpp"

namespace mz {

std::vector<ScriptGroup> HeadlessFrontEnd::LoadScript(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the key script " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read the key script " + path.string());
  return ParseKeyScript(s.str());
}

void HeadlessFrontEnd::Idle() {
  while (next_ < script_.size()) {
    const ScriptGroup& group = script_[next_++];
    bool delivered = false;
    for (const ScriptAction& a : group.actions) {
      switch (a.kind) {
        case ScriptAction::Kind::kKey:
          machine_.keyboard.Push(a.key);
          delivered = true;
          break;
        case ScriptAction::Kind::kLeftPress:
          machine_.pointer.PressLeft(a.xPx, a.yPx);
          delivered = true;
          break;
        case ScriptAction::Kind::kRightPress:
          machine_.pointer.PressRight();
          delivered = true;
          break;
        case ScriptAction::Kind::kSnap:
          WriteSnapshot(machine_.text, machine_.plane, a.name);
          break;
      }
    }
    // A group of snapshots only gives the program nothing to read: go on to the next one.
    if (delivered) return;
  }
  throw ProgramEnd{kExitScriptUsedUp};
}

}  // namespace mz
