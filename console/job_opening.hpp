// The opening every job shares: the job screen, the settings read afresh, what a killed
// correction left in the output folder completed or removed, the job's request on the message
// line and the file selector in the drawing folder (or the drawing a caller names instead).
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/pointer_flags.hpp"

namespace mz {

// The settings' folders the opening works with; loadSettings fills them afresh.
struct JobFolders {
  std::string& drawingDirectory;  // where the selector starts; where it ended, on return
  const std::string& drawingExtension;
  const std::string& outputDirectory;
};

// Returns the chosen drawing's name without folder and extension, or the empty text when the
// user cancelled the selector. A namedDrawing that is not empty is that name, in the drawing
// folder of the settings: it is returned in place of the selector's choice.
std::string OpenJob(Console& console, PointerFlags& pointer,
                    const std::function<void()>& loadSettings, const JobFolders& folders,
                    std::string_view request, std::string_view namedDrawing);

}  // namespace mz
