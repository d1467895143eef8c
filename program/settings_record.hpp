// The settings of MIZARO.SET as the jobs use them, rewritten by every LoadSettings.
#pragma once
#include <cstdint>
#include <string>

#include "printer/printer_kind.hpp"

namespace mz {

// Where the hard copy puts the drawing on the paper (PLACE): the old plot transform's lower
// left corner, or the centre of the paper turned to the drawing's proportions.
enum class Placement : uint8_t { kCorner, kCentre };

struct Settings {
  std::string drawingDirectory;             // DXFPATH; the file selector changes it in place
  std::string drawingExtension;             // last three bytes of DXFFILE
  PrinterKind printer = PrinterKind::kNul;  // PRINTER
  int32_t paperWidth = 0, paperHeight = 0;  // the plot area of PAPER (or SHEET), paper units
  int32_t paperOriginX = 0, paperOriginY = 0;
  std::string outputDirectory;  // OUTPATH
  int16_t textCut = 0, textLength = 0;
  bool entitiesAll = false;  // ENTITIES=ALL: the jobs read blocks and today's entity types

  // The plot's placement, each the old plot transform when its key is absent.
  Placement placement = Placement::kCorner;  // PLACE
  double fixedScale = 0;    // SCALE=N:M as drawing units per paper unit; 0: fitted to the paper
  int32_t marginPaper = 0;  // MARGIN, paper units on each side of the plot area
  bool sheetGiven = false;  // SHEET set the paper: PLACE does not turn it
};

}  // namespace mz
