// The settings of MIZARO.SET as the jobs use them, rewritten by every LoadSettings.
#pragma once
#include <cstdint>
#include <string>

#include "printer/printer_kind.hpp"

namespace mz {

struct Settings {
  std::string drawingDirectory;             // DXFPATH; the file selector changes it in place
  std::string drawingExtension;             // last three bytes of DXFFILE
  PrinterKind printer = PrinterKind::kNul;  // PRINTER
  int32_t paperWidth = 0, paperHeight = 0;
  int32_t paperOriginX = 0, paperOriginY = 0;
  std::string outputDirectory;  // OUTPATH
  int16_t textCut = 0, textLength = 0;
  bool entitiesAll = false;  // ENTITIES=ALL: the jobs read blocks and today's entity types
};

}  // namespace mz
