// SOLID: outlined in the order of its corner groups and filled on the plane, never printed.
// TRACE: four edges, each drawn and then sent as a line command; not filled.
#include <array>

#include "render/group_loop.hpp"
#include "render/render.hpp"

namespace mz {

namespace {

// Corner k (1 to 4) is (corner[2k - 1], corner[2k]); index 0 is never used.
struct CornerGroups {
  std::array<double, 9> corner{};
  EntityLook look;
};

CornerGroups ReadCornerGroups(RenderContext& context, std::string& value) {
  CornerGroups g;
  GroupLoop(context, value, [&](GroupCode code, std::string_view v) {
    if (TakeLookGroup(context, g.look, code, v)) return;
    if (code >= 10 && code <= 13 && code.IsWhole()) {
      g.corner[2 * (code.Whole() - 10) + 1] = PaperX(context.transform, v);
    } else if (code >= 20 && code <= 23 && code.IsWhole()) {
      g.corner[2 * (code.Whole() - 20) + 2] = PaperY(context.transform, v);
    }
  });
  return g;
}

}  // namespace

void RenderSolid(RenderContext& context, std::string& value) {
  CornerGroups g = ReadCornerGroups(context, value);
  const auto& c = g.corner;
  int16_t style = 0;
  LineStyleOf(context.lineTypes, g.look.lineType, style);
  Console& console = context.console;
  DrawLine(console, c[1], c[2], c[3], c[4], g.look.colour, style);
  DrawLine(console, c[3], c[4], c[5], c[6], g.look.colour, style);
  if (c[7] != c[5] || c[8] != c[6]) DrawLine(console, c[5], c[6], c[7], c[8], g.look.colour, style);
  DrawLine(console, c[7], c[8], c[1], c[2], g.look.colour, style);
  double seedX = Finite(c[1] + c[3] + c[5]) / 3;
  double seedY = Finite(c[2] + c[4] + c[6]) / 3;
  console.PlanePaint(ToSingle(seedX), ToSingle(seedY), g.look.colour, g.look.colour);
}

void RenderTrace(RenderContext& context, std::string& value) {
  CornerGroups g = ReadCornerGroups(context, value);
  const auto& c = g.corner;
  int16_t style = 0;
  LineStyleOf(context.lineTypes, g.look.lineType, style);
  // Edges C1-C2, C2-C3, C3-C4 and C1-C4, by the index of their first x.
  static constexpr int kEdges[4][2] = {{1, 3}, {3, 5}, {5, 7}, {1, 7}};
  PlotPoints points{};
  for (const auto& edge : kEdges) {
    points[1] = c[edge[0]];
    points[2] = c[edge[0] + 1];
    points[3] = c[edge[1]];
    points[4] = c[edge[1] + 1];
    DrawLine(context.console, points[1], points[2], points[3], points[4], g.look.colour, style);
    PrinterCommand(context.printer, PrimitiveKind::kLine, points, style, std::string());
  }
}

}  // namespace mz
