/*
 * Measures the entities of the current drawing and writes a corrected copy whose header carries
 * the measured rectangle. FixAreaByEntities scans first and lets ESC or an empty result stop the
 * job before a file is created. CorrectArea then streams the input to the output group by group,
 * holding one group at a time, inside the commit frame of CorrectWithBackup.
 */
#include "autofix/area_by_entities.hpp"

#include <string>
#include <string_view>

#include "autofix/autofix_internal.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "dxf/reader.hpp"
#include "dxf/scan.hpp"
#include "dxf/text.hpp"
#include "measure/scan_all.hpp"
#include "platform/errors.hpp"

namespace mz::autofix {
namespace {

// Each variable takes six lines, three groups of code and value. An entity range of 0 to 420 in x
// and 0 to 297 in y gives both minimums 0, 0 and both maximums 420, 297.
void WriteAreaVariables(CorrectionFiles& out, const Extents& e) {
  struct Line {
    std::string_view name;
    double x, y;
  };
  const Line lines[] = {{"$EXTMIN", e.minX, e.minY},
                        {"$EXTMAX", e.maxX, e.maxY},
                        {"$LIMMIN", e.minX, e.minY},
                        {"$LIMMAX", e.maxX, e.maxY}};
  for (const Line& l : lines) {
    out.Write("  9");
    out.Write(l.name);
    out.Write(" 10");
    out.Write(NumberText(l.x, 16));
    out.Write(" 20");
    out.Write(NumberText(l.y, 16));
  }
}

bool IsAreaVariable(std::string_view value) {
  return value == "$EXTMIN" || value == "$LIMMIN" || value == "$EXTMAX" || value == "$LIMMAX";
}

// Expects files to be open and the input at its first line. In each phase the group last read is
// still unwritten when the next decision is made, so every branch has to write or drop it exactly
// once.
void CorrectArea(CorrectionFiles& files, const Extents& extents) {
  DrawingInput& in = files.input();
  GroupView group;
  std::string dropped;

  ReadGroupView(in, group);
  while (group.value != "SECTION") {
    files.Write(group);
    ReadGroupView(in, group);
  }
  files.Write(group);

  ReadGroupView(in, group);
  if (group.value == "HEADER") {
    files.Write(group);
    WriteAreaVariables(files, extents);
    ReadGroupView(in, group);
    while (group.value != "ENDSEC" && !AtEndOfInput(in)) {
      if (IsAreaVariable(group.value)) {
        // The variable's 10 and 20 groups go with it, and a 30 group after them.
        for (int i = 0; i < 4; ++i) in.ReadLine(dropped);
        ReadGroupView(in, group);
        if (group.code == 30) ReadGroupView(in, group);
        // The group now held has not been tested yet. With $EXTMAX right after $EXTMIN, going
        // round again drops it too instead of copying it.
        continue;
      }
      files.Write(group);
      ReadGroupView(in, group);
    }
    files.Write(group);
  } else {
    // A new HEADER section in front of the first section.
    files.Write("  2");
    files.Write("HEADER");
    WriteAreaVariables(files, extents);
    // The "SECTION" already written now opens the new header, so the first section, whose name
    // group is still held, needs an opening of its own.
    static constexpr std::string_view kHeaderEnd[] = {"  0", "ENDSEC", "  0", "SECTION"};
    for (std::string_view line : kHeaderEnd) files.Write(line);
    files.Write(group);
  }

  while (group.value != "EOF" && !AtEndOfInput(in)) {
    ReadGroupView(in, group);
    files.Write(group);
  }
  if (group.value != "EOF") {
    // An input that stops without its end marker gets one.
    files.Write("  0");
    files.Write("EOF");
  }
}

}  // namespace

void FixAreaByEntities(Program& program) {
  const Settings& settings = program.settings;
  std::string lastKey;
  const std::string path =
      DrawingPath(settings.drawingDirectory, program.currentDrawingName, settings.drawingExtension);
  bool measured = true;
  if (settings.entitiesAll) {
    measured = ScanDrawingExtentsAll(program.console, path, program.measures, lastKey);
  } else {
    ScanDrawingExtents(program.console, path, program.measures, lastKey);
  }
  // The scan hands back the last key pressed; ESC leaves before any output is begun.
  if (lastKey == "\x1b") return;
  // With ENTITIES=ALL a drawing that draws nothing has no area to correct to (the data check's
  // start values would be written, min beyond max): the drawing is left as it is.
  if (!measured) throw ProgramError{err::kInvalidArgument};
  const Extents extents = program.measures.drawingExtents;
  CorrectWithBackup(program, [&](CorrectionFiles& files) {
    ShowMessageLine(program.console, colour::kWorking, "データの修正中・・・");
    CorrectArea(files, extents);
  });
}

}  // namespace mz::autofix
