// The job frame of the auto-fix as the two corrections and the tests use it: the free-space
// check, and the files of one correction, the drawing read where it stands and the corrected
// drawing written beside its place, then the drawing kept as ".ORG" and the corrected one put in
// its place in one commit; a failure on the way leaves the folders as they were.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "dxf/reader.hpp"
#include "program/program.hpp"

namespace mz::autofix {

// True when the drawing fits on the output drive; false (after showing both sizes) when it does
// not.
bool OutputSpaceSuffices(Program& program);

// The files of one correction: the drawing (input) and the corrected drawing (a replacement).
// With Backup::kInPlaceOnly and OUTPATH another folder, the drawing stays as and where it is
// and the corrected drawing is new in OUTPATH (one standing there is error 58 unless replace).
class CorrectionFiles {
 public:
  CorrectionFiles(Dos& dos, const Settings& settings, const std::string& name,
                  Backup backup = Backup::kAlways, bool replace = false);

  // MakeBackup, as far as it goes before the corrected drawing is complete: the rename to
  // ".ORG" checked (an existing ".ORG" is error 58), the drawing opened for input, the
  // corrected drawing begun as a replacement in the output folder.
  void Open();
  DrawingInput& input() { return *input_; }
  void Write(std::string_view line) { dos_.WriteLine(output_, line); }
  void Write(const GroupView& group) {
    Write(group.codeLine);
    Write(group.value);
  }
  // The input closed; the drawing moved to ".ORG" and the corrected drawing put at its name
  // (or, keeping the drawing, the corrected drawing put at its name in OUTPATH).
  void Commit();
  // After a failure: the input closed and the corrected drawing removed; nothing has moved.
  void Discard() noexcept;

 private:
  Dos& dos_;
  std::string drawingPath_;
  std::string backupPath_;
  std::string correctedPath_;
  bool keepsDrawing_ = false;  // no .ORG: the corrected drawing is a new file elsewhere
  bool replace_ = false;
  std::optional<DrawingInput> input_;
  int output_ = 0;
};

// Runs a correction between Open and Commit; whatever fails on the way leaves the drawing
// exactly as it was, and the failure goes on to the error handler.
template <typename Body>
void CorrectWithBackup(Program& program, Body body) {
  CorrectionFiles files(program.console.dos(), program.settings, program.currentDrawingName,
                        program.backup, program.replaceCorrected);
  try {
    files.Open();
    body(files);
    files.Commit();
  } catch (...) {
    files.Discard();
    throw;
  }
}

}  // namespace mz::autofix
