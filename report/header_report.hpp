// Main-menu item 2: the header variables of a drawing on the screen and in a ".HED" report,
// with the reference scales for A0 to A4.
#pragma once
#include "program/program.hpp"

namespace mz {

void HeaderReport(Program& program);

}  // namespace mz
