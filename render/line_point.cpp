// LINE: one line on the plane and one line command; POINT: consumed, nothing drawn.
#include "render/group_loop.hpp"
#include "render/render.hpp"

namespace mz {

// All groups are read before drawing, so the two ends may arrive in any order. An end the entity
// lacks stays at (0, 0).
void RenderLine(RenderContext& context, std::string& value) {
  PlotPoints points{};
  EntityLook look;
  int16_t style = 0;
  GroupLoop(context, value, [&](GroupCode code, std::string_view v) {
    if (TakeLookGroup(context, look, code, v)) return;
    if (TakePointGroup(context.transform, code, 10, v, points[1], points[2])) return;
    TakePointGroup(context.transform, code, 11, v, points[3], points[4]);
  });
  // A name absent from the table leaves style at 0; an empty name makes it -1, solid.
  LineStyleOf(context.lineTypes, look.lineType, style);
  DrawLine(context.console, points[1], points[2], points[3], points[4], look.colour, style);
  PrinterCommand(context.printer, PrimitiveKind::kLine, points, style, std::string());
}

// The point is read and dropped: the loop runs to bring value to the group that ends the entity.
void RenderPoint(RenderContext& context, std::string& value) {
  PlotPoints points{};
  GroupLoop(context, value, [&](GroupCode code, std::string_view v) {
    TakePointGroup(context.transform, code, 10, v, points[1], points[2]);
  });
}

}  // namespace mz
