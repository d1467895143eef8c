/*
 * Draws one drawing file onto the preview plane and the printer. HardCopy settles the paper's
 * orientation first, because the printer, the preview window and the plot transform take their
 * size from the same settings, and then goes through the file once from front to back. The section
 * walk, the table reader and the renderers share one GroupPair: each leaves in it the group that
 * the next one tests. Line types therefore reach only the entities that follow their TABLES
 * section in the file.
 */
#include "hardcopy/section_walk.hpp"

#include <string_view>
#include <utility>

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "dxf/checked_math.hpp"
#include "hardcopy/line_type_reader.hpp"
#include "platform/input.hpp"
#include "printer/printer.hpp"

namespace mz {

namespace {

// The renderers by entity name, tested in this order.
struct EntityRoute {
  std::string_view name;
  EntityRenderer render;
};
// SHAPE and BLOCK are listed with SkipEntity so that WalkEntities hands them over whole instead of
// stepping through their groups itself.
constexpr EntityRoute kEntityRoutes[] = {
    {"LINE", RenderLine},  {"POINT", RenderPoint}, {"CIRCLE", RenderCircle},
    {"ARC", RenderArc},    {"TRACE", RenderTrace}, {"SOLID", RenderSolid},
    {"TEXT", RenderText},  {"SHAPE", SkipEntity},  {"POLYLINE", RenderPolyline},
    {"BLOCK", SkipEntity},
};

// A null result tells WalkEntities to read one group further.
EntityRenderer RendererFor(std::string_view value) {
  // No entity name is shorter than 3 or longer than 8 bytes: most values are numbers or names
  // of other lengths and leave at once.
  if (value.size() < 3 || value.size() > 8) return nullptr;
  for (const EntityRoute& route : kEntityRoutes) {
    if (route.name == value) return route.render;
  }
  return nullptr;
}

}  // namespace

PlotTransform ComputePlotTransform(const Extents& extents, int32_t paperWidth,
                                   int32_t paperHeight) {
  double sx = Quotient(Finite(extents.maxX - extents.minX), paperWidth);
  double sy = Quotient(Finite(extents.maxY - extents.minY), paperHeight);
  PlotTransform t;
  // The scale is drawing units per paper unit, so the larger ratio makes both sides fit: 800 by
  // 300 on paper 400 by 200 gives 2 and 1.5, hence 2, and a minX of 100 then gives offsetX -50.
  t.scale = sx > sy ? sx : sy;
  t.offsetX = Quotient(extents.minX * -1, t.scale);
  t.offsetY = Quotient(extents.minY * -1, t.scale);
  return t;
}

void TurnPaperToDrawing(const Extents& extents, Settings& settings) {
  if (settings.placement != Placement::kCentre || settings.sheetGiven) return;
  const double width = extents.maxX - extents.minX, height = extents.maxY - extents.minY;
  if (!(width > 0 && height > 0) || width == height) return;
  // Swaps only when one is wider than high and the other is not: a drawing 300 by 500 turns paper
  // 420 by 297 into 297 by 420.
  if ((width > height) != (settings.paperWidth > settings.paperHeight)) {
    std::swap(settings.paperWidth, settings.paperHeight);
  }
}

PlotTransform PlacePlot(const Extents& extents, const Settings& s) {
  if (s.placement == Placement::kCorner && s.fixedScale == 0 && s.marginPaper == 0) {
    return ComputePlotTransform(extents, s.paperWidth, s.paperHeight);
  }
  const double margin = s.marginPaper;
  const double areaWidth = s.paperWidth - 2 * margin, areaHeight = s.paperHeight - 2 * margin;
  const double width = Finite(extents.maxX - extents.minX);
  const double height = Finite(extents.maxY - extents.minY);
  PlotTransform t;
  if (s.fixedScale > 0) {
    t.scale = s.fixedScale;
  } else {
    const double sx = Quotient(width, areaWidth), sy = Quotient(height, areaHeight);
    t.scale = sx > sy ? sx : sy;
  }
  // Where the lower left corner of the extents lands on the paper.
  double left = margin, bottom = margin;
  // Half of the space left over goes before the drawing. Paper 220 by 120 with margin 10 leaves
  // 200 by 100; a drawing 400 by 100 gets scale 2, covers 200 by 50, and lands at left 10, bottom
  // 35. With a fixed scale the rest can be negative, and the drawing then overhangs equally on
  // both sides.
  if (s.placement == Placement::kCentre) {
    left += (areaWidth - Quotient(width, t.scale)) / 2;
    bottom += (areaHeight - Quotient(height, t.scale)) / 2;
  }
  t.offsetX = Finite(left + Quotient(extents.minX * -1, t.scale));
  t.offsetY = Finite(bottom + Quotient(extents.minY * -1, t.scale));
  return t;
}

void SetUpPreview(Program& program) {
  const Settings& s = program.settings;
  program.console.ClearScreen();
  program.console.PlaneWindow(static_cast<float>(s.paperOriginX),
                              static_cast<float>(s.paperOriginY), static_cast<float>(s.paperWidth),
                              static_cast<float>(s.paperHeight), false);
}

void ReadTables(DrawingInput& input, GroupPair& group, LineTypeTable& lineTypes, Reading reading) {
  ReadGroupPair(input, group);
  if (reading == Reading::kAll && group.value == "ENDSEC") return;
  for (;;) {
    // A reference, so it changes as the table readers move on; the else-if chain tests it only
    // before they run.
    const std::string& v = group.value;
    if (v == "LTYPE") {
      ReadLineTypes(input, group, lineTypes, reading);
    } else if (v == "LAYER" || v == "STYLE" || v == "VIEW") {
      SkipToValue(input, group, "ENDTAB");
    }
    // When the line-type table stopped at its capacity, the groups left of it are read here one by
    // one.
    ReadGroupPair(input, group);
    if (group.value == "ENDSEC" || AtEndOfInput(input)) return;
  }
}

void WalkEntities(RenderContext& context, std::string& lastKey, Extents& drawingExtents) {
  DrawingInput& input = context.input;
  GroupPair& group = context.group;
  ReadGroupPair(input, group);
  for (;;) {
    if (EntityRenderer render = RendererFor(group.value)) {
      // The renderer reads the entity's groups itself. Nothing is read after it, since the group
      // it leaves at hand may already be the next name or ENDSEC.
      render(context, group.value);
    } else {
      ReadGroupPair(input, group);
    }
    lastKey = context.console.ReadKey();
    // Tested before the end of the section, so ESC at the last group still stops the whole walk.
    if (lastKey == key::kEsc) break;
    if (group.value == "ENDSEC" || AtEndOfInput(input)) break;
  }
  // Reached after ESC too. The plot transform was computed before the walk, so clearing the
  // extents does not move the plot.
  drawingExtents = Extents{0.0, 0.0, 0.0, 0.0};
}

void HardCopy(Program& program, std::string& lastKey) {
  Settings& s = program.settings;
  Console& console = program.console;
  TurnPaperToDrawing(program.measures.drawingExtents, s);
  Printer printer{console, program.pointer, program.jobEnd, s.printer, s.paperWidth, s.paperHeight};
  if (s.printer != PrinterKind::kNul) PrinterBeginJob(printer);
  SetUpPreview(program);
  ShowMessageLine(console, colour::kWorking, "処  理  中・・・");
  program.plotTransform = PlacePlot(program.measures.drawingExtents, s);

  DrawingInput input(console.dos(), DrawingPath(s.drawingDirectory, program.currentDrawingName,
                                                s.drawingExtension));
  GroupPair group;
  // One context serves every ENTITIES section of the run, and its layer colour memory starts fresh
  // with each run.
  RenderContext context{input,
                        group,
                        program.plotTransform,
                        program.lineTypeTable,
                        console,
                        printer,
                        program.measures.defaultTextHeight,
                        LastLayerColour{}};
  WalkSections(input, group, program.lineTypeTable, Reading::kAsEver, [&] {
    WalkEntities(context, lastKey, program.measures.drawingExtents);
    return lastKey != key::kEsc;
  });
  input.Close();
  // ESC only ends the walk, so a job that was begun is ended here in that case as well.
  if (s.printer != PrinterKind::kNul) PrinterEndJob(printer);
}

}  // namespace mz
