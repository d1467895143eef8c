// The entry point: sets up the machine from its options, starts the front end, runs the
// program and, however it ends, closes the files and the printer and writes the dumps.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.hpp"
#include "platform/dump.hpp"
#include "platform/errors.hpp"
#include "platform/exit_codes.hpp"
#include "platform/frontend/frontend_factory.hpp"
#include "platform/frontend/headless/headless_front_end.hpp"
#include "platform/machine.hpp"
#include "platform/machine_options.hpp"
#include "platform/sjis_unicode.hpp"
#include "platform/version.hpp"
#include "plotter/plot_sink.hpp"
#include "printer/printer_kind.hpp"
#include "program/settings.hpp"

namespace {

namespace fs = std::filesystem;
using mz::FrontEndKind;
using mz::kExitBadOptions;
using mz::kExitFailure;
using mz::kExitNormal;

// Returns the exit code instead of exiting here, so main can return it and its locals, the machine
// among them, are destroyed in the normal way.
int BadOptions(const std::string& message) {
  std::cerr << "mizaro: " << message << "\nTry 'mizaro --help'.\n";
  return kExitBadOptions;
}

// The headless front end is in every build; the others are listed only when their macro was
// defined. The version text and the message of MakeFrontEnd both use this list.
std::string FrontEndsBuilt() {
  std::string s = "headless";
#ifdef MIZARO_HAVE_SDL
  s += " sdl";
#endif
#ifdef MIZARO_HAVE_TTY
  s += " tty";
#endif
  return s;
}

// Thrown when the chosen front end cannot run; the message is for the user.
struct FrontEndUnavailable {
  std::string message;
  int exitCode = kExitFailure;
};

#ifdef MIZARO_HAVE_SDL
// A null result and an exception end the same way, as a null pointer with the reason in why. The
// caller then has one kind of failure to handle, and automatic choice can go on to the next front
// end.
std::unique_ptr<mz::FrontEnd> TrySdl(mz::Machine& machine, const mz::MachineOptions& options,
                                     std::string& why) {
  try {
    auto fe = mz::MakeSdlFrontEnd(machine, options);
    if (!fe) why = "the SDL front end could not start";
    return fe;
  } catch (const std::exception& e) {
    why = std::string("the SDL front end could not start: ") + e.what();
    return nullptr;
  }
}
#endif

#ifdef MIZARO_HAVE_TTY
// Keeps the same contract as TrySdl: null means failure and why holds the text for the user. An
// exception let out here would skip the summary that MakeFrontEnd builds from the collected
// reasons.
std::unique_ptr<mz::FrontEnd> TryTty(mz::Machine& machine, const mz::MachineOptions& options,
                                     std::string& why) {
  try {
    auto fe = mz::MakeTtyFrontEnd(machine, options);
    if (!fe) why = "the terminal front end could not start";
    return fe;
  } catch (const std::exception& e) {
    why = std::string("the terminal front end could not start: ") + e.what();
    return nullptr;
  }
}
#endif

// A front end asked for by name either starts or throws; there is no fallback to another one. Only
// kAuto leaves the switch and tries SDL first, then the terminal, and it does not pick the
// headless one by itself. The caller owns the result, which works on the machine passed in.
std::unique_ptr<mz::FrontEnd> MakeFrontEnd(mz::Machine& machine,
                                           const mz::MachineOptions& options) {
  std::string why;
  switch (options.frontEnd) {
    case FrontEndKind::kHeadless:
      return std::make_unique<mz::HeadlessFrontEnd>(
          machine, mz::HeadlessFrontEnd::LoadScript(options.keysFile));
    case FrontEndKind::kSdl: {
#ifdef MIZARO_HAVE_SDL
      if (auto fe = TrySdl(machine, options, why)) return fe;
      throw FrontEndUnavailable{why, kExitBadOptions};
#else
      throw FrontEndUnavailable{"this build has no SDL front end", kExitBadOptions};
#endif
    }
    case FrontEndKind::kTty: {
#ifdef MIZARO_HAVE_TTY
      if (auto fe = TryTty(machine, options, why)) return fe;
      throw FrontEndUnavailable{why, kExitBadOptions};
#else
      throw FrontEndUnavailable{"this build has no terminal front end", kExitBadOptions};
#endif
    }
    case FrontEndKind::kAuto:
      break;
  }
  // Each front end in turn; what stopped each one goes into the message when none can run.
  std::string reasons;
  // Joins the reasons with "; " and puts nothing before the first. In a build with neither SDL nor
  // the terminal no call to it remains, hence maybe_unused.
  [[maybe_unused]] auto note = [&](const std::string& reason) {
    reasons += (reasons.empty() ? "" : "; ") + reason;
  };
#ifdef MIZARO_HAVE_SDL
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display, so the first character is tested as
  // well as the pointer.
  if ((x11 && *x11) || (wayland && *wayland)) {
    if (auto fe = TrySdl(machine, options, why)) return fe;
    note(why);
  } else {
    note("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
#endif
#ifdef MIZARO_HAVE_TTY
  // Both ends must be a terminal: redirecting just the output to a file already rules this front
  // end out.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto fe = TryTty(machine, options, why)) return fe;
    note(why);
  } else {
    note("standard input and output are not a terminal");
  }
#endif
  std::string message =
      "no front end can run here (front ends of this build: " + FrontEndsBuilt() + ")";
  if (!reasons.empty()) message += ": " + reasons;
  message += ". For a scripted run use --frontend=headless --keys=FILE.";
  throw FrontEndUnavailable{message, kExitBadOptions};
}

// Why a printer that was given never got a job: what MIZARO.SET says about the printer.
std::string NoJobReason(mz::Dos& dos) {
  // The vector goes in with the name of the setting and is read afterwards as its value, in the
  // same element.
  std::vector<std::string> keys = {"PRINTER"};
  try {
    mz::ReadSettingsFile(dos, keys);
  } catch (const mz::ProgramError&) {
    // Drops whatever the element still holds, possibly the name "PRINTER" itself, so a settings
    // file that cannot be read is not reported as naming a printer.
    keys[0].clear();
  }
  const std::string& printer = keys[0];
  if (mz::PrinterKindOf(printer) != mz::PrinterKind::kNul)
    return "no hard copy reached the printer";
  if (printer.empty()) return "MIZARO.SET names no printer (PRINTER=LIPS or PRINTER=NEC)";
  // The settings value is Shift JIS text and the message is UTF-8, so it is converted before it is
  // joined in.
  return "PRINTER=" + mz::SjisToUtf8(printer) + " in MIZARO.SET";
}

// Closes the printer (every wait in it bounded) and says on standard error what went wrong
// with it, or why it never got a job.
void ClosePrinter(mz::Machine& machine) {
  // Closing comes before the notes are fetched, so that trouble met while finishing the last job
  // is among them.
  machine.printer.Close();
  const std::vector<std::string> notes = machine.printer.Notes();
  for (const std::string& note : notes) std::cerr << "mizaro: " << note << "\n";
  if (!machine.printer.HasSink()) {
    // A run that never initialised the printer says nothing about the missing connection.
    if (machine.printer.EverInitialised()) {
      std::cerr << "mizaro: no printer is connected: --printer=FILE, --printer=|COMMAND or "
                   "--printer=plot:FILE.pdf connects one\n";
    }
  } else if (!machine.printer.EverOpened() && notes.empty()) {
    // Reached only with a sink connected, no job opened and no note printed; a note would already
    // have told the user what went wrong.
    std::cerr << "mizaro: no printer job was sent: " << NoJobReason(machine.dos) << "\n";
  }
}

// Writes the dumps asked for; false when one could not be written.
bool WriteDumps(const mz::Machine& machine, const mz::MachineOptions& options) {
  bool ok = true;
  // An empty path means that this dump was not asked for. Each dump has its own try block, so a
  // failure in the first still lets the other two be written, and ok remembers it for the exit
  // code.
  auto attempt = [&](const std::string& path, auto write) {
    if (path.empty()) return;
    try {
      write(fs::path(path));
    } catch (const std::exception& e) {
      std::cerr << "mizaro: " << e.what() << "\n";
      ok = false;
    }
  };
  attempt(options.dumpScreen, [&](const fs::path& p) { mz::WriteScreenDump(machine.text, p); });
  attempt(options.dumpAttrs, [&](const fs::path& p) { mz::WriteAttrsDump(machine.text, p); });
  attempt(options.dumpPlane, [&](const fs::path& p) { mz::WritePlanePng(machine.plane, p); });
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // A printer command whose reader has gone makes the write fail (the byte is not taken)
  // instead of ending the program.
  signal(SIGPIPE, SIG_IGN);

  mz::MachineOptions options;
  try {
    options = mz::ParseMachineOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const mz::OptionError& e) {
    return BadOptions(e.what());
  }
  // Help and version are answered before a machine exists, so they need no valid drive, printer or
  // front end. Help wins when both are given.
  if (options.help) {
    std::cout << mz::MachineOptionsHelp();
    return kExitNormal;
  }
  if (options.version) {
    std::cout << "mizaro " << mz::kVersion << "\nfront ends: " << FrontEndsBuilt() << "\n";
    return kExitNormal;
  }

  // Declared ahead of the front end, which is built on a reference to it: locals are destroyed in
  // reverse order, so on an early return the front end still goes first.
  auto machine = std::make_unique<mz::Machine>();
  machine->pointer.SetPresent(!options.noMouse);

  for (const auto& [letter, dir] : options.drives) {
    std::error_code ec;
    // The folder is fixed as an absolute path here: --drive=C:work started in /tmp maps C to
    // /tmp/work. The error_code forms turn a bad path into an option error instead of an
    // exception.
    fs::path root = fs::absolute(dir, ec);
    if (ec || !fs::is_directory(root, ec)) {
      return BadOptions(std::string("--drive=") + letter + ":" + dir + ": no such folder");
    }
    machine->dos.MapDrive(letter, root);
  }
  {
    // The faults from the options are added to those the machine already has, not put in their
    // place. For the same reason renameFails can only be switched on, and a killBeforeRename of 0
    // leaves the present value.
    mz::DosFaults& faults = machine->dos.Faults();
    const mz::DosFaults& given = options.faults;
    faults.freeBytes.insert(given.freeBytes.begin(), given.freeBytes.end());
    faults.diskFullAfter.insert(given.diskFullAfter.begin(), given.diskFullAfter.end());
    faults.writeProtected.insert(given.writeProtected.begin(), given.writeProtected.end());
    faults.vanished.insert(given.vanished.begin(), given.vanished.end());
    faults.renameFails = faults.renameFails || given.renameFails;
    faults.killAfterBytes.insert(given.killAfterBytes.begin(), given.killAfterBytes.end());
    if (given.killBeforeRename != 0) faults.killBeforeRename = given.killBeforeRename;
  }

  // With "none" no sink is set, which is what ClosePrinter later sees through HasSink. The rfind
  // call with position 0 tests for a prefix only: "plot:a.pdf" matches, "my-plot:a.pdf" does not.
  if (options.printer != "none") {
    // "plot:FILE.pdf" keeps the raw bytes and draws each job as a page.
    auto sink = options.printer.rfind("plot:", 0) == 0
                    ? mz::MakePlotSink(options.printer, options.plotMaxPages)
                    : mz::MakePrinterSink(options.printer);
    if (!sink) return BadOptions("bad printer '" + options.printer + "'");
    machine->printer.SetSink(std::move(sink));
  }
  // Zero or less means the option was not used, and the printer's own setting stays.
  if (options.printerRefuseNext > 0) machine->printer.RefuseNext(options.printerRefuseNext);
  if (options.printerRefuseFrom > 0) machine->printer.RefuseFrom(options.printerRefuseFrom);

  std::unique_ptr<mz::FrontEnd> frontEnd;
  try {
    frontEnd = MakeFrontEnd(*machine, options);
  } catch (const mz::KeyScriptError& e) {
    // The script error gets the name of the keys file in front, so it needs its handler ahead of
    // the general one.
    return BadOptions(options.keysFile + ": " + e.what());
  } catch (const FrontEndUnavailable& e) {
    // FrontEndUnavailable does not derive from std::exception, so without this handler it would
    // escape from main. Its message already ends with advice, so it does not go through
    // BadOptions.
    std::cerr << "mizaro: " << e.message << "\n";
    return e.exitCode;
  } catch (const std::exception& e) {
    return BadOptions(e.what());
  }
  // The machine only borrows the pointer; the unique_ptr here stays the owner. The pointer must
  // therefore be cleared before the front end is destroyed below.
  machine->frontEnd = frontEnd.get();

  int exitCode = kExitNormal;
  try {
    // No failure may leave main from here, because the closing steps below have to run for each
    // kind of end. The handlers therefore only record an exit code and let control go on.
    mz::RunProgram(*machine);
  } catch (const mz::ProgramEnd& end) {
    exitCode = end.exitCode;
  } catch (const mz::ProgramError& error) {
    std::cerr << "mizaro: error " << error.number << " reached the entry point\n";
    exitCode = kExitFailure;
  } catch (const std::exception& e) {
    std::cerr << "mizaro: " << e.what() << "\n";
    exitCode = kExitFailure;
  } catch (...) {
    std::cerr << "mizaro: unknown failure\n";
    exitCode = kExitFailure;
  }

  try {
    // RunProgram closes the files itself when the end item is chosen, but an exception such as
    // ProgramEnd skips that, so they are closed here too. A failure changes only a normal exit
    // code: one set by the run tells more and is kept.
    machine->dos.CloseAll();
  } catch (const mz::ProgramError& error) {
    std::cerr << "mizaro: error " << error.number << " while closing the files\n";
    if (exitCode == kExitNormal) exitCode = kExitFailure;
  } catch (const std::exception& e) {
    std::cerr << "mizaro: " << e.what() << " while closing the files\n";
    if (exitCode == kExitNormal) exitCode = kExitFailure;
  }
  // The front end goes first: the terminal is the user's again (and the window gone) while the
  // printer finishes, and what is said about it on standard error can be read.
  machine->frontEnd = nullptr;
  frontEnd.reset();
  // A failed dump replaces whatever exit code the run had, unlike a failure to close the files.
  // The screen and the plane belong to the machine, so they can still be read with the front end
  // gone.
  if (!WriteDumps(*machine, options)) exitCode = kExitFailure;
  for (const std::string& note : machine->notes) std::cerr << "mizaro: " << note << "\n";
  ClosePrinter(*machine);
  return exitCode;
}
