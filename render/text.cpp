// TEXT: the outline box of the text (as high as the text, as wide as the height times the
// number of characters, turned by the rotation) on the plane, and the kind "字" to the printer.
#include "render/group_loop.hpp"
#include "render/render.hpp"

namespace mz {

void RenderText(RenderContext& context, std::string& value) {
  const PlotTransform& t = context.transform;
  std::string text, lineType, styleName;
  int16_t colour = 0;
  double x = 0, y = 0, height = 0, widthFactor = 0, rotation = 0;
  GroupLoop(context, value, [&](GroupCode code, std::string_view v) {
    if (code == 1) {
      text = v;
    } else if (code == 6) {
      lineType = v;
    } else if (code == 7) {
      styleName = v;
    } else if (code == 8) {
      colour = LayerColourOf(context, v);
    } else if (code == 10) {
      x = PaperX(t, v);
    } else if (code == 20) {
      y = PaperY(t, v);
    } else if (code == 40) {
      height = PaperLength(t, v);
    } else if (code == 41) {
      widthFactor = DxfNumber(v);
    } else if (code == 50) {
      rotation = DxfNumber(v);
    }
  });
  (void)widthFactor;
  if (height == 0) height = Quotient(context.defaultTextHeight, t.scale);
  const TextOutline box =
      TextOutlineOf(x, y, height, rotation, CharacterCount(text), TextOutlineFor::kPlane);
  PlotPoints points{};
  points[1] = x;
  points[2] = y;
  points[3] = height;
  points[4] = rotation;
  int16_t style = 0;
  LineStyleOf(context.lineTypes, lineType, style);
  Console& console = context.console;
  DrawLine(console, box.x1, box.y1, box.x3, box.y3, colour, style);
  DrawLine(console, box.x3, box.y3, box.x5, box.y5, colour, style);
  DrawLine(console, box.x5, box.y5, box.x7, box.y7, colour, style);
  DrawLine(console, box.x1, box.y1, box.x7, box.y7, colour, style);
  PrinterCommand(context.printer, PrimitiveKind::kTextBox, points, style, text);
}

}  // namespace mz
