// Main-menu item 1: the hard copy of a drawing on the graphics plane and the printer.
#pragma once
#include "program/program.hpp"

namespace mz {

void HardCopyJob(Program& program);

}  // namespace mz
