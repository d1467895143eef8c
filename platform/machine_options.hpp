// The options of the machine the program runs on (like an emulator's): front end, drives,
// printer, mouse, key script, dumps, and the hidden fault injections used by tests.
// Parsing is a pure function of the arguments; checking the host (folders, terminals) is the
// entry point's job.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/command_line.hpp"
#include "platform/dos.hpp"

namespace mz {

enum class FrontEndKind { kAuto, kSdl, kTty, kHeadless };

struct MachineOptions {
  FrontEndKind frontEnd = FrontEndKind::kAuto;
  std::vector<std::pair<char, std::string>> drives;  // upper-case letter, host folder as given
  std::string printer = "none";  // "none", a path, "|command" or "plot:FILE.pdf|svg|png"
  int plotMaxPages = 0;          // pages or files the plot sink draws in a run; 0: its default
  bool noMouse = false;
  std::string keysFile;
  std::string dumpScreen;
  std::string dumpAttrs;
  std::string dumpPlane;
  int scale = 0;                  // window scale of the SDL front end; 0: its own choice
  bool oldMonitorAspect = false;  // --aspect=4:3: the SDL window shows 640 x 400 as 4:3
  bool help = false;
  bool version = false;

  // Test seams (--inject=...).
  DosFaults faults;
  int printerRefuseNext = 0;
  long printerRefuseFrom = 0;
};

// Parses the arguments after the program name. Throws OptionError (platform/command_line.hpp)
// with a message for the user.
// --keys without --frontend selects the headless front end.
MachineOptions ParseMachineOptions(const std::vector<std::string>& args);

// The text of --help.
std::string MachineOptionsHelp();

}  // namespace mz
