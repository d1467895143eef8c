/*
 * Clears what the job before left in Program, then loads the settings, which must come first
 * because the later steps need their folders; when they are unusable, LoadSettings throws
 * ProgramEnd and neither the request nor the selector is reached.
 */
#include "program/job_opening.hpp"

#include "console/console.hpp"
#include "console/file_selector.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "program/settings.hpp"

namespace mz {

std::string OpenJob(Program& program, OutputDirectory outputDirectory, std::string_view request) {
  Console& console = program.console;
  Settings& settings = program.settings;
  program.jobEnd = JobEnd::kNone;
  program.settingsFault.clear();
  program.reportedHeader = {};
  program.correctionTally = {};
  PrepareJobScreen(console);
  LoadSettings(program, outputDirectory);
  console.dos().CompleteReplacements(settings.outputDirectory);
  ShowMessageLine(console, colour::kRequest, request);
  if (!program.namedDrawing.empty()) return program.namedDrawing;
  return SelectFile(console, program.pointer, settings.drawingDirectory, settings.drawingExtension);
}

}  // namespace mz
