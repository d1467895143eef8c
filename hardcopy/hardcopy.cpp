/*
 * Runs one hard copy job from the request for a drawing to the closing key press. With entitiesAll
 * set the whole work goes to HardCopyAll; otherwise the extents are scanned here and HardCopy does
 * the drawing. An empty name, or ESC during the scan, ends the job without the closing request.
 */
#include "hardcopy/hardcopy.hpp"

#include <string>

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "dxf/reader.hpp"
#include "dxf/scan.hpp"
#include "hardcopy/hardcopy_all.hpp"
#include "hardcopy/section_walk.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "program/job_opening.hpp"

namespace mz {
namespace {

// The job's closing request for a key.
void ShowFinished(Program& program) {
  program.jobEnd = JobEnd::kDone;
  ShowMessageLine(program.console, colour::kRequest, "終了しました。何かキーを押して下さい。");
  program.console.WaitKey();
}

}  // namespace

void HardCopyJob(Program& program) {
  Console& console = program.console;
  Settings& s = program.settings;
  program.currentDrawingName = OpenJob(program, OutputDirectory::kNotTested,
                                       "印刷・表示するＤＸＦファイルを指定して下さい。");
  if (program.currentDrawingName.empty()) return;
  // The printer's bytes must never be appended to the drawing being read.
  const std::string drawing =
      DrawingPath(s.drawingDirectory, program.currentDrawingName, s.drawingExtension);
  if (console.printerPort().WritesTo(console.dos().HostPath(drawing).string())) {
    throw ProgramError{err::kFileAlreadyOpen};
  }
  if (s.entitiesAll) {
    if (!HardCopyAll(program)) return;
    ShowFinished(program);
    return;
  }

  std::string lastKey;
  ScanDrawingExtents(console, drawing, program.measures, lastKey);
  if (lastKey == key::kEsc) return;

  // The closing request follows whenever HardCopy returns, whereas in the branch above a false
  // from HardCopyAll skips it.
  HardCopy(program, lastKey);
  ShowFinished(program);
}

}  // namespace mz
