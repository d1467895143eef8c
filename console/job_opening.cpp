/*
 * Readies screen and settings before a drawing is chosen. loadSettings must run before folders is
 * used, because its members refer to strings that call fills; a drawing named by the caller skips
 * SelectFile.
 */
#include "console/job_opening.hpp"

#include "console/file_selector.hpp"
#include "console/helpers.hpp"

namespace mz {

std::string OpenJob(Console& console, PointerFlags& pointer,
                    const std::function<void()>& loadSettings, const JobFolders& folders,
                    std::string_view request, std::string_view namedDrawing) {
  PrepareJobScreen(console);
  loadSettings();
  console.dos().CompleteReplacements(folders.outputDirectory);
  ShowMessageLine(console, 2, request);
  if (!namedDrawing.empty()) return std::string(namedDrawing);
  return SelectFile(console, pointer, folders.drawingDirectory, folders.drawingExtension);
}

}  // namespace mz
