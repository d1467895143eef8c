// CIRCLE and ARC: a circle or arc on the plane (screen angles after one subtraction of 360),
// and one circle or arc command (start angle and sweep for the printer).
#include "render/group_loop.hpp"
#include "render/render.hpp"

namespace mz {

namespace {

// Groups 6, 8, 10, 20, 40, and for an arc 50 and 51.
struct CircleGroups {
  // Starts at zero, so a group the entity lacks leaves 0 in its element.
  PlotPoints points{};
  EntityLook look;
};

// With arc false, groups 50 and 51 are passed over and elements 4 and 5 stay 0.
CircleGroups ReadCircleGroups(RenderContext& context, std::string& value, bool arc) {
  CircleGroups g;
  GroupLoop(context, value, [&](GroupCode code, std::string_view v) {
    if (TakeLookGroup(context, g.look, code, v) ||
        TakePointGroup(context.transform, code, 10, v, g.points[1], g.points[2])) {
      return;
    }
    if (code == 40) {
      g.points[3] = PaperLength(context.transform, v);
    } else if (arc && code == 50) {
      g.points[4] = DxfNumber(v);
    } else if (arc && code == 51) {
      g.points[5] = DxfNumber(v);
    }
  });
  return g;
}

}  // namespace

void RenderCircle(RenderContext& context, std::string& value) {
  CircleGroups g = ReadCircleGroups(context, value, false);
  int16_t style = 0;
  LineStyleOf(context.lineTypes, g.look.lineType, style);
  // The conversions come before any drawing, so a value beyond single precision reaches neither
  // the screen nor the printer. The line style goes to the printer alone.
  float x = ToSingle(g.points[1]), y = ToSingle(g.points[2]), r = ToSingle(g.points[3]);
  context.console.PlaneCircle(x, y, r, g.look.colour);
  PrinterCommand(context.printer, PrimitiveKind::kCircle, g.points, style, std::string());
}

void RenderArc(RenderContext& context, std::string& value) {
  CircleGroups g = ReadCircleGroups(context, value, true);
  PlotPoints& p = g.points;
  int16_t style = 0;
  LineStyleOf(context.lineTypes, g.look.lineType, style);
  if (p[4] >= 360) p[4] -= 360;
  if (p[5] >= 360) p[5] -= 360;
  float x = ToSingle(p[1]), y = ToSingle(p[2]), r = ToSingle(p[3]);
  float start = ToSingle(p[4] / kDegreesPerRadian);
  float end = ToSingle(p[5] / kDegreesPerRadian);
  context.console.PlaneCircle(x, y, r, g.look.colour, start, end);
  // A start angle of 720 is still 360 after the single subtraction above.
  if (p[4] == 360) p[4] = 0;
  // From 350 to 20 degrees the sweep is 20 - 350 + 360 = 30. It must be taken before the start is
  // shifted below: for 200 to 300 a start already moved to -160 would give 460 instead of 100.
  p[5] = p[5] < p[4] ? Finite(p[5] - p[4] + 360) : Finite(p[5] - p[4]);
  // The printer gets start angles above 180 as negative ones, 350 as -10.
  if (p[4] > 180) p[4] -= 360;
  PrinterCommand(context.printer, PrimitiveKind::kArc, p, style, std::string());
}

}  // namespace mz
