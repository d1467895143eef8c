// LINE: one line on the plane and one line command; POINT: consumed, nothing drawn.
#include "render/group_loop.hpp"
#include "render/render.hpp"

namespace mz {

void RenderLine(RenderContext& context, std::string& value) {
  PlotPoints points{};
  std::string lineType;
  int16_t colour = 0;
  int16_t style = 0;
  GroupLoop(context, value, [&](double code, std::string_view v) {
    if (code == 6) {
      lineType = v;
    } else if (code == 8) {
      colour = LayerColour(v);
    } else if (code == 10) {
      points[1] = PaperX(context.transform, v);
    } else if (code == 20) {
      points[2] = PaperY(context.transform, v);
    } else if (code == 11) {
      points[3] = PaperX(context.transform, v);
    } else if (code == 21) {
      points[4] = PaperY(context.transform, v);
    }
  });
  LineStyleOf(context.lineTypes, lineType, style);
  DrawLine(context.console, points[1], points[2], points[3], points[4], colour, style);
  PrinterCommand(context.printer, PrimitiveKind::kLine, points, style, std::string());
}

void RenderPoint(RenderContext& context, std::string& value) {
  PlotPoints points{};
  GroupLoop(context, value, [&](double code, std::string_view v) {
    if (code == 10) {
      points[1] = PaperX(context.transform, v);
    } else if (code == 20) {
      points[2] = PaperY(context.transform, v);
    }
  });
}

}  // namespace mz
