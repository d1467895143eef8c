// The program-wide state, owned by the entry point and handed to the jobs. It gathers the
// records of the folders below the jobs (each declared in a header of the standard library
// only); the jobs and the entry point above include it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/job_end.hpp"
#include "console/pointer_flags.hpp"
#include "dxf/measures.hpp"
#include "program/job_records.hpp"
#include "program/settings_record.hpp"
#include "render/line_types.hpp"
#include "render/plot_transform.hpp"

namespace mz {

class Console;

struct Program {
  // Every other member starts at its default.
  explicit Program(Console& console) : console(console) {}

  Console& console;

  Settings settings{};
  std::string versionText{};
  bool pointerAvailable = false;  // PointerAvailable
  PointerFlags pointer{};
  int16_t mainSelection = 1;
  int16_t autoFixSelection = 1;
  std::string currentDrawingName{};  // CurrentDrawingName
  DrawingMeasures measures{};        // DrawingExtents, HeaderExtents, DefaultTextHeight
  PlotTransform plotTransform{};
  LineTypeTable lineTypeTable{};
  // How the running job ended, set where it shows its closing message (mizaro-batch reads it).
  JobEnd jobEnd = JobEnd::kNone;
  // What was wrong with the settings when they ended the job (JobEnd::kBadSettings), in English.
  std::string settingsFault{};

  // The drawing a caller names for the jobs in place of the file selector (its name without
  // folder and extension); empty: the selector asks the user.
  std::string namedDrawing{};
  // Settings keys a caller sets in place of the file's entries (name in upper case, value taken
  // as given); the file is read as always for every other key.
  std::vector<std::pair<std::string, std::string>> settingOverrides{};
  // How the corrections keep the drawing, and whether a corrected drawing that stands in
  // OUTPATH already is replaced (with Backup::kInPlaceOnly; otherwise error 58).
  Backup backup = Backup::kAlways;
  bool replaceCorrected = false;

  // What the running job reported (job_records.hpp).
  ReportedHeader reportedHeader{};
  CorrectionTally correctionTally{};
};

}  // namespace mz
