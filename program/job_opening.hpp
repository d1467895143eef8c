// The opening every job shares: the job screen, the settings read afresh, what a killed
// correction left in the output folder completed or removed, the job's request on the message
// line and the file selector in the drawing folder (or the drawing a caller names instead).
#pragma once
#include <string>
#include <string_view>

#include "program/program.hpp"
#include "program/settings.hpp"

namespace mz {

// Returns the chosen drawing's name without folder and extension, or the empty text when the
// user cancelled the selector. LoadSettings runs with outputDirectory. A program.namedDrawing
// that is not empty is that name, in the drawing folder of the settings: it is returned in place
// of the selector's choice.
std::string OpenJob(Program& program, OutputDirectory outputDirectory, std::string_view request);

}  // namespace mz
