// Test rig of the hard copy below the job screens: a program whose drawing directory is drive
// C:, the data check run on a drawing, then the drawing run with the printer bytes collected.
#pragma once
#include <filesystem>
#include <string>

#include "dxf/scan.hpp"
#include "hardcopy/section_walk.hpp"
#include "program/program.hpp"
#include "tests/render/render_rig.hpp"

namespace mz::test {

struct HardCopyRig : Rig {
  Program program{console};
  std::string lastKey;

  explicit HardCopyRig(PrinterKind kind = PrinterKind::kNec) : Rig(kind) {
    Settings& s = program.settings;
    s.drawingDirectory = "C:\\";
    s.drawingExtension = "DXF";
    s.outputDirectory = "C:\\";
    s.printer = kind;
    s.paperWidth = 35000;
    s.paperHeight = 27500;
  }

  // Puts the drawing text on drive C: as NAME.DXF and makes it the current drawing.
  void Put(const std::string& name, const std::string& text) {
    WriteFile(dir.path() / (name + ".DXF"), text);
    program.currentDrawingName = name;
  }
  void PutFixture(const std::string& name, const std::filesystem::path& file) {
    Put(name, ReadFile(file));
  }
  // The data check, then keys typed ahead, then the drawing run.
  void Run(const std::string& typedAhead = "") {
    ScanDrawingExtents(console, "C:\\" + program.currentDrawingName + ".DXF", program.measures,
                       lastKey);
    if (!typedAhead.empty()) machine.keyboard.Push(typedAhead);
    HardCopy(program, lastKey);
  }
};

}  // namespace mz::test
