/*
 * Feeds a key script to the machine as the program idles. LoadScript reads and checks the script;
 * Idle then pushes keys and presses and writes snapshots, until the script runs out and ProgramEnd
 * is thrown.
 */
#include "platform/frontend/headless/headless_front_end.hpp"

#include <fstream>
#include <stdexcept>

#include "platform/dump.hpp"
#include "platform/errors.hpp"

namespace mz {

KeyScript HeadlessFrontEnd::LoadScript(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the key script " + path.string());
  return ReadKeyScript(in, path.string());
}

void HeadlessFrontEnd::Idle() {
  bool delivered = false;
  const auto deliver = [&](const ScriptAction& a) {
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
        // A snapshot joined to a key by "+" is taken before the program has handled that key.
        WriteSnapshot(machine_.text, machine_.plane, a.name);
        break;
    }
  };
  int line = 0;
  while (script_.NextGroup(deliver, line)) {
    // A group of snapshots only gives the program nothing to read: go on to the next one.
    if (delivered) return;
  }
  // Snapshots at the end of the script are already written when this is thrown.
  throw ProgramEnd{kExitScriptUsedUp};
}

}  // namespace mz
