// Main-menu item 3: the automatic correction of a drawing, keeping the old file as ".ORG".
#pragma once
#include <cstdint>

#include "program/program.hpp"

namespace mz {

// The corrections by the items of the auto-fix menu.
enum class FixMode : int16_t {
  kEntitiesByArea = 1,  // the entities corrected to the drawing area
  kAreaByEntities = 2,  // the drawing area corrected to the entities
};

void AutoFix(Program& program, FixMode fixMode);

}  // namespace mz
