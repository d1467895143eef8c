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
  std::string lineType;
  int16_t colour = 0;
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

  // The first vertex: only the start point of the first segment.
  GroupLoop(context, value, [&](double code, std::string_view v) {
    if (code == 6) {
      lineType = v;
    } else if (code == 8) {
      colour = LayerColour(v);
    } else if (code == 10) {
      points[1] = PaperX(context.transform, v);
    } else if (code == 20) {
      points[2] = PaperY(context.transform, v);
    }
  });
  if (AtEndOfInput(context.input) || value == kSeqEnd) return;

  // Every further vertex ends a segment drawn in its colour and line type.
  for (;;) {
    GroupLoop(context, value, [&](double code, std::string_view v) {
      if (code == 6) {
        lineType = v;
      } else if (code == 8) {
        colour = LayerColour(v);
      } else if (code == 10) {
        points[3] = PaperX(context.transform, v);
      } else if (code == 20) {
        points[4] = PaperY(context.transform, v);
      }
    });
    LineStyleOf(context.lineTypes, lineType, style);
    DrawLine(context.console, points[1], points[2], points[3], points[4], colour, style);
    PrinterCommand(context.printer, PrimitiveKind::kLine, points, style, std::string());
    points[1] = points[3];
    points[2] = points[4];
    if (value == kSeqEnd || AtEndOfInput(context.input)) return;
  }
}

void SkipEntity(RenderContext& context, std::string& value) {
  GroupLoop(context, value, [](double, std::string_view) {});
}

}  // namespace mz
