// Factories of the interactive front ends, each in its own library (mz_frontend_sdl,
// mz_frontend_tty); the entry point uses them where CMake defines MIZARO_HAVE_SDL or
// MIZARO_HAVE_TTY. A factory returns nullptr or throws std::runtime_error when its front end
// cannot start here (no display, no terminal).
#pragma once
#include <memory>

#include "platform/machine.hpp"
#include "platform/machine_options.hpp"

namespace mz {

std::unique_ptr<FrontEnd> MakeSdlFrontEnd(Machine& machine, const MachineOptions& options);
std::unique_ptr<FrontEnd> MakeTtyFrontEnd(Machine& machine, const MachineOptions& options);

}  // namespace mz
