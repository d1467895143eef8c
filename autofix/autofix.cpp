/*
 * Runs one automatic correction: the user names the drawing, the free space is compared with its
 * size, and the chosen mode does the work. CorrectionFiles holds the input and output of that
 * work. Open must come first, then reading and writing, then either Commit or, after a failure,
 * Discard; the drawing is not moved before Commit.
 */
#include "autofix/autofix.hpp"

#include <cctype>
#include <string>
#include <string_view>

#include "autofix/area_by_entities.hpp"
#include "autofix/autofix_internal.hpp"
#include "autofix/entities_by_area.hpp"
#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "platform/errors.hpp"
#include "program/job_opening.hpp"

namespace mz {
namespace autofix {
namespace {

constexpr std::string_view kBlankLine =
    "                                                            ";  // 60 blanks

}  // namespace

CorrectionFiles::CorrectionFiles(Dos& dos, const Settings& settings, const std::string& name,
                                 Backup backup, bool replace)
    : dos_(dos),
      drawingPath_(DrawingPath(settings.drawingDirectory, name, settings.drawingExtension)),
      backupPath_(settings.drawingDirectory + name + ".ORG"),
      correctedPath_(settings.outputDirectory + name + "." + settings.drawingExtension),
      keepsDrawing_(backup == Backup::kInPlaceOnly &&
                    settings.outputDirectory != settings.drawingDirectory),
      replace_(replace) {}

// A name conflict is looked for before anything is opened, so it is reported before the correction
// starts and not after a long run.
void CorrectionFiles::Open() {
  if (keepsDrawing_) {
    DirSearch search;
    DirEntry entry;
    if (!replace_ && dos_.FindFirst(correctedPath_, 0x37, search, entry)) {
      throw ProgramError{err::kFileExists};
    }
  } else {
    dos_.CheckRename(drawingPath_, backupPath_);
  }
  input_.emplace(dos_, drawingPath_);
  output_ = dos_.OpenReplacement(correctedPath_);
}

void CorrectionFiles::Commit() {
  // The input has to be closed first, because the commit may rename that same file.
  input_->Close();
  input_.reset();
  const int output = output_;
  // Cleared before the commit, which takes over the handle. If the commit throws, Discard finds 0
  // and does not close the handle a second time.
  output_ = 0;
  if (keepsDrawing_) {
    dos_.CommitNewFile(output, replace_);
  } else {
    dos_.CommitReplacement(output, drawingPath_, backupPath_);
  }
}

// Called while another exception is being handled, so errors met here are swallowed and the first
// failure is the one passed on. It also copes with an Open that stopped halfway: an empty input_
// and an output_ of 0 are skipped.
void CorrectionFiles::Discard() noexcept {
  try {
    input_.reset();
  } catch (...) {
  }
  if (output_ != 0) {
    try {
      dos_.Close(output_);
    } catch (...) {
    }
    output_ = 0;
  }
}

bool OutputSpaceSuffices(Program& program) {
  Console& console = program.console;
  Dos& dos = console.dos();
  const Settings& settings = program.settings;

  DirSearch search;
  DirEntry entry;
  std::string path =
      DrawingPath(settings.drawingDirectory, program.currentDrawingName, settings.drawingExtension);
  if (!dos.FindFirst(path, 0x37, search, entry)) throw ProgramError{err::kFileNotFound};
  int64_t size = entry.size;

  // Stays 0 when the output folder does not begin with a drive letter or the drive gives no
  // answer, so any drawing that is not empty is then refused.
  int64_t free = 0;
  if (!settings.outputDirectory.empty()) {
    int letter = std::toupper(static_cast<unsigned char>(settings.outputDirectory[0]));
    DiskFreeInfo info;
    if (letter >= 'A' && letter <= 'Z' && dos.DiskFree(letter - 'A' + 1, info)) {
      // DiskFree counts drives from 1, so C is 3. The first factor is widened before multiplying:
      // 200000 clusters of 64 sectors of 512 bytes make 6553600000, too much for 32 bits.
      free = static_cast<int64_t>(info.freeClusters) * info.sectorsPerCluster * info.bytesPerSector;
    }
  }

  if (size <= free) return true;
  console.SetTextColour(colour::kWhite);
  console.WriteLine(kBlankLine);
  console.WriteLine("ファイルの容量：" + FormatNumberField(size, 11, true) + "         ");
  console.WriteLine("ディスク空容量：" + FormatNumberField(free, 11, true) + "         ");
  console.WriteLine(kBlankLine);
  return false;
}

}  // namespace autofix

void AutoFix(Program& program, FixMode fixMode) {
  Console& console = program.console;
  program.currentDrawingName =
      OpenJob(program, OutputDirectory::kTested, "自動修正するＤＸＦファイルを指定して下さい。");
  // An empty name means there is no job to do, and the caller goes back to the menu.
  if (program.currentDrawingName.empty()) return;

  if (!autofix::OutputSpaceSuffices(program)) {
    program.jobEnd = JobEnd::kNoOutputSpace;
    console.SetTextColour(colour::kRed);
    console.WriteLine(std::string(kNoOutputSpaceMessage) + "          ");
    console.SetTextColour(colour::kWhite);
    console.WriteLine(autofix::kBlankLine);
    console.WriteLine("何かキーを押して下さい。                       ");
    console.WriteLine(autofix::kBlankLine);
    console.WaitKey();
    return;
  }

  if (fixMode == FixMode::kEntitiesByArea) {
    autofix::FixEntitiesByArea(program);
  } else if (fixMode == FixMode::kAreaByEntities) {
    autofix::FixAreaByEntities(program);
  }
}

}  // namespace mz
