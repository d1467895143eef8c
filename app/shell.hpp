// The program itself: start-up, the main loop with its menus, and the error handler.
#pragma once
#include "platform/machine.hpp"

namespace mz {

// Runs the program on the machine. Returns when the end item is chosen; other ends of the
// program arrive as ProgramEnd.
void RunProgram(Machine& machine);

}  // namespace mz
