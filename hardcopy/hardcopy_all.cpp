/*
 * Plots a drawing in two readings of its file. The first measures the extents and is handed the
 * model; the paper, the preview and the plot transform are then set from those extents, and the
 * second reading draws each section's records through a Scene into a PaperSink. What could not be
 * drawn in full is counted per section, summed over the walk and kept as one note in the machine's
 * list.
 */
#include "hardcopy/hardcopy_all.hpp"

#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "draw/paper_sink.hpp"
#include "dxf/reader.hpp"
#include "entity/hatch_pattern.hpp"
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

// A hard copy that drew characters as boxes, left shapes out or cut a hatch pattern short says
// so on standard error when the program ends, one line for the hard copy (the screens stay as
// they are).
void NoteLeftOut(Machine& machine, const std::string& path, int64_t placeholders, int64_t shapes,
                 int64_t patternsCut, glyphs::GlyphFont& font) {
  std::string note = "hard copy of " + SjisToUtf8(path) + ": ";
  if (placeholders > 0) {
    const std::string them = placeholders == 1 ? "it" : "them";
    note += std::to_string(placeholders) +
            (placeholders == 1 ? " character drawn as a box: " : " characters drawn as boxes: ");
    // A font that did not load explains every box by itself, so its own problem text is given
    // before damaged characters are considered.
    if (!font.Loaded()) {
      note += font.Problem();
    } else if (font.DamagedCharacters() == 0) {
      note += "the glyph font " + font.Path() + " has no glyph for " + them;
    } else {
      const size_t damaged = font.DamagedCharacters();
      note += "the glyph font " + font.Path() + " has no usable glyph for " + them +
              " (the glyphs of " + std::to_string(damaged) +
              (damaged == 1 ? " character are" : " characters are") +
              " empty or cannot be read: the file may be damaged)";
    }
  }
  if (shapes > 0) {
    if (placeholders > 0) note += "; ";
    note += std::to_string(shapes) + (shapes == 1 ? " shape" : " shapes") +
            " not drawn: shapes are drawn from their shape fonts, which are not read";
  }
  if (patternsCut > 0) {
    if (placeholders > 0 || shapes > 0) note += "; ";
    note += std::to_string(patternsCut) +
            (patternsCut == 1 ? " hatch pattern cut after " : " hatch patterns cut after ") +
            std::to_string(kMaxPatternPieces) + " lines and dots: the rest of " +
            (patternsCut == 1 ? "it" : "each") + " is not drawn";
  }
  // Only an identical text is dropped: repeating a hard copy with the same counts adds nothing,
  // while 2 shapes left out after an earlier 1 makes a second note.
  for (const std::string& known : machine.notes) {
    if (known == note) return;
  }
  machine.notes.push_back(std::move(note));
}

}  // namespace

bool HardCopyAll(Program& program) {
  Settings& s = program.settings;
  Console& console = program.console;
  const std::string path =
      DrawingPath(s.drawingDirectory, program.currentDrawingName, s.drawingExtension);
  std::string lastKey;
  DrawingModel model;
  ScanDrawingExtentsAll(console, path, program.measures, lastKey, model);
  if (lastKey == key::kEsc) return false;

  // Comes before the printer is built and the plot placed, since both take the paper's settings
  // from s.
  TurnPaperToDrawing(program.measures.drawingExtents, s);
  Printer printer{console, program.pointer, program.jobEnd, s.printer, s.paperWidth, s.paperHeight};
  const bool printing = s.printer != PrinterKind::kNul;
  if (printing) PrinterBeginJob(printer);
  SetUpPreview(program);
  ShowMessageLine(console, colour::kWorking, "処  理  中・・・");
  program.plotTransform = PlacePlot(program.measures.drawingExtents, s);

  DrawingInput input(console.dos(), path);
  GroupPair group;
  int64_t placeholders = 0, shapes = 0, patternsCut = 0;
  // Kept as a copy because the walk's callback zeroes the program's extents after its first
  // section, while every later section's sink still needs the measured ones.
  const Extents measured = program.measures.drawingExtents;
  WalkSections(input, group, program.lineTypeTable, Reading::kAll, [&] {
    RecordReader reader(input);
    SectionSource source(reader);
    PaperSink sink(console, printer, program.plotTransform, program.lineTypeTable,
                   program.measures.defaultTextHeight);
    sink.ClipEndlessTo(measured);
    Scene scene(model, sink, program.measures.defaultTextHeight);
    while (scene.DrawNext(source)) {
      lastKey = console.ReadKey();
      if (lastKey == key::kEsc) break;
    }
    // Sink and scene last for one section only, so their counts are added up here. ESC leaves the
    // loop above but still passes this point, so a broken-off plot reports what it had left out so
    // far.
    placeholders += sink.Placeholders();
    shapes += scene.ShapesLeftOut();
    patternsCut += scene.PatternsCut();
    program.measures.drawingExtents = Extents{0.0, 0.0, 0.0, 0.0};
    return lastKey != key::kEsc && EndOf(reader) != SectionEnd::kEof;
  });
  input.Close();
  if (printing) PrinterEndJob(printer);
  if (placeholders > 0 || shapes > 0 || patternsCut > 0) {
    NoteLeftOut(console.machine(), path, placeholders, shapes, patternsCut, glyphs::SharedFont());
  }
  // ESC while drawing also ends here, with the printer job closed; false is kept for ESC during
  // the scan, before any printer job began.
  return true;
}

}  // namespace mz
