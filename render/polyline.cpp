// POLYLINE: a chain of straight segments through its VERTEX entities up to SEQEND, each drawn
// and sent as a line command. SHAPE and BLOCK: skipped whole.
#include "render/group_loop.hpp"
#include "render/render.hpp"

namespace mz {

namespace {

inline const std::string kVertex = "VERTEX";
inline const std::string kSeqEnd = "SEQEND";

}  // namespace

void RenderPolyline(RenderContext& context, std::string& value) {
  PlotPoints points{};
  EntityLook look;  // carried from one vertex to the next
  int16_t style = 0;

  // The polyline's own groups are passed over up to the first vertex. A SEQEND before any
  // vertex ends the polyline there.
  {
    GroupView view;
    for (;;) {
      ReadGroupView(context.input, view);
      if (view.value == kVertex || view.value == kSeqEnd || AtEndOfInput(context.input)) break;
    }
    KeepGroup(context, value, view);
  }
  if (AtEndOfInput(context.input) || value == kSeqEnd) return;

  // A vertex: its look and its point into (x, y).
  auto vertex = [&](double& x, double& y) {
    GroupLoop(context, value, [&](GroupCode code, std::string_view v) {
      TakeLookGroup(context, look, code, v) || TakePointGroup(context.transform, code, 10, v, x, y);
    });
  };

  // The first vertex: only the start point of the first segment.
  vertex(points[1], points[2]);
  if (AtEndOfInput(context.input) || value == kSeqEnd) return;

  // Every further vertex ends a segment drawn in its colour and line type.
  for (;;) {
    vertex(points[3], points[4]);
    LineStyleOf(context.lineTypes, look.lineType, style);
    DrawLine(context.console, points[1], points[2], points[3], points[4], look.colour, style);
    PrinterCommand(context.printer, PrimitiveKind::kLine, points, style, std::string());
    points[1] = points[3];
    points[2] = points[4];
    if (value == kSeqEnd || AtEndOfInput(context.input)) return;
  }
}

void SkipEntity(RenderContext& context, std::string& value) {
  GroupLoop(context, value, [](GroupCode, std::string_view) {});
}

}  // namespace mz
