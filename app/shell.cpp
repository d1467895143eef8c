/*
 * Drives the program from start-up to the end item. RunProgram repeats MainPass, which shows the
 * main menu and calls the chosen job, and the state shared by the jobs lives in one Program object
 * for the whole run. Start-up and each pass go through Guarded, so a ProgramError or a lack of
 * memory ends only that step.
 */
#include "app/shell.hpp"

#include <new>
#include <string>
#include <vector>

#include "app/error_handler.hpp"
#include "app/menu.hpp"
#include "autofix/autofix.hpp"
#include "console/console.hpp"
#include "console/helpers.hpp"
#include "hardcopy/hardcopy.hpp"
#include "platform/errors.hpp"
#include "platform/version.hpp"
#include "program/program.hpp"
#include "report/header_report.hpp"

namespace mz {

namespace {

const std::vector<std::string> kMainMenuItems = {
    " 1.  図面のハードコピー ",
    " 2.  ヘッダー変数他出力 ",
    " 3.  ファイルの自動修正 ",
    " 9.  終             了  ",
};

const std::vector<std::string> kAutoFixMenuItems = {
    " 1.  作図領域で要素修正 ",
    " 2.  要素で作図領域修正 ",
    " 9.  終              了 ",
};

// Both the number of items and the position of the last one. The end item is labelled "9." but is
// selected as 4, so adding an item means changing the list and this constant together.
constexpr int16_t kEndItem = 4;
constexpr int16_t kAutoFixEndItem = 3;

void StartUp(Program& program) {
  Console& console = program.console;
  program.versionText = std::string("Ver") + kVersion;
  console.PlaneWindow(1, 1, 639, 399, true);
  InitPointer(console, program.pointer, program.pointerAvailable);
  if (program.pointerAvailable) HidePointer(console, program.pointer);
  console.SelectScreen(ScreenVariant::kStartUp);
  program.mainSelection = 1;
  program.autoFixSelection = 1;
}

// One pass of the main loop: the main menu and what it asks for. Returns false for the end item.
bool MainPass(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  MenuSelect(program, program.mainSelection, kEndItem, kMainMenuItems);
  console.ClearScreen();
  switch (program.mainSelection) {
    case 1:
      HardCopyJob(program);
      break;
    case 2:
      HeaderReport(program);
      break;
    case 3:
      MenuSelect(program, program.autoFixSelection, kAutoFixEndItem, kAutoFixMenuItems);
      // Positions 1 and 2 are the values of FixMode, which makes the cast valid; the end item goes
      // back to the main menu.
      if (program.autoFixSelection < kAutoFixEndItem) {
        AutoFix(program, static_cast<FixMode>(program.autoFixSelection));
      }
      break;
    default:
      break;
  }
  return program.mainSelection != kEndItem;
}

// Runs step under the error handler; false when it failed (and the user chose to go on).
template <typename Step>
bool Guarded(Console& console, Step step) {
  // The number is carried out of the handlers, so the error is shown after the exception is
  // finished with.
  int number = 0;
  try {
    step();
    return true;
  } catch (const ProgramError& e) {
    number = e.number;
  } catch (const std::bad_alloc&) {
    number = err::kOutOfMemory;
  }
  HandleError(console, number);
  return false;
}

}  // namespace

void RunProgram(Machine& machine) {
  Console console(machine);
  Program program{console};

  Guarded(console, [&] { StartUp(program); });
  for (bool more = true; more;) {
    // When a pass throws, the assignment does not happen: more stays true and the menu comes back.
    Guarded(console, [&] { more = MainPass(program); });
  }
  machine.dos.CloseAll();
}

}  // namespace mz
