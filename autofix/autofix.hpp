// Main-menu item 3: the automatic correction of a drawing, keeping the old file as ".ORG".
// fixMode 1: entities to the drawing area; 2: the drawing area to the entities.
#pragma once
#include <cstdint>

#include "program/program.hpp"

namespace mz {

void AutoFix(Program& program, int16_t fixMode);

}  // namespace mz
