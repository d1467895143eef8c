#include "hardcopy/hardcopy_all.hpp"

#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "draw/paper_sink.hpp"
#include "dxf/reader.hpp"
#include "entity/scene.hpp"
#include "entity/sections.hpp"
#include "hardcopy/section_walk.hpp"
#include "measure/scan_all.hpp"
#include "platform/input.hpp"
#include "platform/machine.hpp"
#include "platform/sjis_unicode.hpp"
#include "printer/printer.hpp"

namespace mz {

namespace {

// A hard copy that drew characters as boxes says so on standard error when the program ends
// (the screens stay as they are).
void NotePlaceholders(Machine& machine, const std::string& path, int64_t count,
                      glyphs::GlyphFont& font) {
  std::string note = "hard copy of " + SjisToUtf8(path) + ": " + std::to_string(count) +
                     (count == 1 ? " character drawn as a box: " : " characters drawn as boxes: ");
  if (!font.Loaded()) {
    note += font.Problem();
  } else if (font.DamagedCharacters() == 0) {
    note += "the glyph font " + font.Path() + " has no glyph for " + (count == 1 ? "it" : "them");
  } else {
    const size_t damaged = font.DamagedCharacters();
    note += "the glyph font " + font.Path() + " has no usable glyph for " +
            (count == 1 ? "it" : "them") + " (the glyphs of " + std::to_string(damaged) +
            (damaged == 1 ? " character are" : " characters are") +
            " empty or cannot be read: the file may be damaged)";
  }
  for (const std::string& known : machine.notes) {
    if (known == note) return;
  }
  machine.notes.push_back(std::move(note));
}

}  // namespace

bool HardCopyAll(Program& program) {
  const Settings& s = program.settings;
  Console& console = program.console;
  const std::string path =
      DrawingPath(s.drawingDirectory, program.currentDrawingName, s.drawingExtension);
  std::string lastKey;
  DrawingModel model;
  ScanDrawingExtentsAll(console, path, program.measures, lastKey, model);
  if (lastKey == key::kEsc) return false;

  Printer printer{console, program.pointer, program.jobEnd, s.printer, s.paperWidth, s.paperHeight};
  const bool printing = s.printer != PrinterKind::kNul;
  if (printing) PrinterBeginJob(printer);
  SetUpPreview(program);
  ShowMessageLine(console, colour::kWorking, "処  理  中・・・");
  program.plotTransform =
      ComputePlotTransform(program.measures.drawingExtents, s.paperWidth, s.paperHeight);

  DrawingInput input(console.dos(), path);
  GroupPair group;
  int64_t placeholders = 0;
  WalkSections(input, group, program.lineTypeTable, [&] {
    RecordReader reader(input);
    SectionSource source(reader);
    PaperSink sink(console, printer, program.plotTransform, program.lineTypeTable,
                   program.measures.defaultTextHeight);
    Scene scene(model, sink, program.measures.defaultTextHeight);
    while (scene.DrawNext(source)) {
      lastKey = console.ReadKey();
      if (lastKey == key::kEsc) break;
    }
    placeholders += sink.Placeholders();
    program.measures.drawingExtents = Extents{0.0, 0.0, 0.0, 0.0};
    return lastKey != key::kEsc && EndOf(reader) != SectionEnd::kEof;
  });
  input.Close();
  if (printing) PrinterEndJob(printer);
  if (placeholders > 0)
    NotePlaceholders(console.machine(), path, placeholders, glyphs::SharedFont());
  return true;
}

}  // namespace mz
