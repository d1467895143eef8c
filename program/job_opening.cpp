#include "program/job_opening.hpp"

#include "console/console.hpp"
#include "console/file_selector.hpp"
#include "console/helpers.hpp"
#include "program/settings.hpp"

namespace mz {

std::string OpenJob(Program& program, int16_t checkOutputDirectory, std::string_view request) {
  Console& console = program.console;
  Settings& settings = program.settings;
  PrepareJobScreen(console);
  LoadSettings(program, checkOutputDirectory);
  console.dos().CompleteReplacements(settings.outputDirectory);
  ShowMessageLine(console, 2, request);
  if (!program.namedDrawing.empty()) return program.namedDrawing;
  return SelectFile(console, program.pointer, settings.drawingDirectory, settings.drawingExtension);
}

}  // namespace mz
