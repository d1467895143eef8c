#include "hardcopy/section_walk.hpp"

#include <string_view>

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
constexpr EntityRoute kEntityRoutes[] = {
    {"LINE", RenderLine},  {"POINT", RenderPoint}, {"CIRCLE", RenderCircle},
    {"ARC", RenderArc},    {"TRACE", RenderTrace}, {"SOLID", RenderSolid},
    {"TEXT", RenderText},  {"SHAPE", SkipEntity},  {"POLYLINE", RenderPolyline},
    {"BLOCK", SkipEntity},
};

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
  t.scale = sx > sy ? sx : sy;
  t.offsetX = Quotient(extents.minX * -1, t.scale);
  t.offsetY = Quotient(extents.minY * -1, t.scale);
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
    const std::string& v = group.value;
    if (v == "LTYPE") {
      ReadLineTypes(input, group, lineTypes, reading);
    } else if (v == "LAYER" || v == "STYLE" || v == "VIEW") {
      SkipToValue(input, group, "ENDTAB");
    }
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
      render(context, group.value);
    } else {
      ReadGroupPair(input, group);
    }
    lastKey = context.console.ReadKey();
    if (lastKey == key::kEsc) break;
    if (group.value == "ENDSEC" || AtEndOfInput(input)) break;
  }
  drawingExtents = Extents{0.0, 0.0, 0.0, 0.0};
}

void HardCopy(Program& program, std::string& lastKey) {
  const Settings& s = program.settings;
  Console& console = program.console;
  Printer printer{console, program.pointer, program.jobEnd, s.printer, s.paperWidth, s.paperHeight};
  if (s.printer != PrinterKind::kNul) PrinterBeginJob(printer);
  SetUpPreview(program);
  ShowMessageLine(console, colour::kWorking, "処  理  中・・・");
  program.plotTransform =
      ComputePlotTransform(program.measures.drawingExtents, s.paperWidth, s.paperHeight);

  DrawingInput input(console.dos(), DrawingPath(s.drawingDirectory, program.currentDrawingName,
                                                s.drawingExtension));
  GroupPair group;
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
  if (s.printer != PrinterKind::kNul) PrinterEndJob(printer);
}

}  // namespace mz
