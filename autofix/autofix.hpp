// Main-menu item 3: the automatic correction of a drawing, keeping the old file as ".ORG".
#pragma once
#include <cstdint>
#include <string_view>

#include "program/program.hpp"

namespace mz {

// The corrections by the items of the auto-fix menu.
enum class FixMode : int16_t {
  kEntitiesByArea = 1,  // the entities corrected to the drawing area
  kAreaByEntities = 2,  // the drawing area corrected to the entities
};

// The message of AutoFix when the output disk has no room for the drawing, below the two lines
// of the file's size and the disk's free space.
inline constexpr std::string_view kNoOutputSpaceMessage = "出力先ディスクの空き容量が足りません。";

void AutoFix(Program& program, FixMode fixMode);

}  // namespace mz
