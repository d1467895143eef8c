// The headless front end: no screen at all; input comes from a key script, one token group
// per idle step of the program, and the program ends with exit code 3 when the script is used
// up. Used by tests and scripted runs, with the dumps of platform/dump.hpp.
#pragma once
#include <cstddef>
#include <filesystem>

#include "platform/exit_codes.hpp"
#include "platform/frontend/headless/key_script.hpp"
#include "platform/machine.hpp"

namespace mz {

class HeadlessFrontEnd : public FrontEnd {
 public:
  HeadlessFrontEnd(Machine& machine, KeyScript script)
      : machine_(machine), script_(std::move(script)) {}

  // Reads and checks a script file as a stream (a pipe or a device too); throws KeyScriptError
  // (with the line), or std::runtime_error when the file cannot be read or is larger than
  // kMaxKeyScriptBytes.
  static KeyScript LoadScript(const std::filesystem::path& path);

  void Pump() override {}
  // Delivers the next group (keys into the keyboard, presses into the pointer; snapshots are
  // written on the way). Throws ProgramEnd{kExitScriptUsedUp} when nothing is left to deliver.
  void Idle() override;

  size_t Remaining() const { return script_.Remaining(); }

 private:
  Machine& machine_;
  KeyScript script_;
};

}  // namespace mz
