// The one text function of ENTITIES=ALL: every TEXT, ATTRIB and MTEXT (also inside blocks and
// dimensions) reaches the plane and the printer here, as its outline boxes.
#include <cmath>

#include "draw/paper_sink.hpp"
#include "render/group_loop.hpp"
#include "render/render.hpp"

namespace mz {

void DrawTextBoxes(Console& console, Printer& printer, const TextRecord& text,
                   const Affine& toPaper, double defaultTextHeight, int16_t colour, int16_t style,
                   TextLayout& layout) {
  LayOutText(text, defaultTextHeight, layout);
  for (const TextLine& line : layout.lines) {
    const Vec2 origin = toPaper.Apply(line.origin);
    const Vec2 base = toPaper.ApplyLinear(line.along * line.width);
    const Vec2 up = toPaper.ApplyLinear(line.up * line.height);
    const double height = Length(up), width = Length(base);
    const size_t n = CharactersOf(line.characters);
    const double cells = static_cast<double>(n) * height;
    // The renderers' box: upright on its base line, as wide as the height times the characters.
    const bool asRenderers = n > 0 && n <= 32767 && height > 0.0 && Cross(base, up) > 0.0 &&
                             std::fabs(width - cells) <= 1e-9 * cells &&
                             std::fabs(Dot(base, up)) <= 1e-9 * width * height;
    if (asRenderers) {
      // The printer turns the rotation into radians by DegreesPerRadian.
      const double rotation = std::atan2(base.y, base.x) * kDegreesPerRadian;
      const TextOutline box =
          TextOutlineOf(origin.x, origin.y, height, rotation, static_cast<int16_t>(n));
      DrawLine(console, box.x1, box.y1, box.x3, box.y3, colour, style);
      DrawLine(console, box.x3, box.y3, box.x5, box.y5, colour, style);
      DrawLine(console, box.x5, box.y5, box.x7, box.y7, colour, style);
      DrawLine(console, box.x1, box.y1, box.x7, box.y7, colour, style);
      PlotPoints points{0.0, origin.x, origin.y, height, rotation, 0.0};
      PrinterCommand(printer, PrimitiveKind::kTextBox, points, style, std::string(line.characters));
      continue;
    }
    // Any other box by its four sides, in the order of the text box: left, top, right, base.
    const Vec2 c1 = origin, c3 = origin + up, c5 = origin + up + base, c7 = origin + base;
    const Vec2 sides[4][2] = {{c1, c3}, {c3, c5}, {c5, c7}, {c1, c7}};
    for (const auto& side : sides) {
      DrawLine(console, side[0].x, side[0].y, side[1].x, side[1].y, colour, style);
      PlotPoints points{0.0, side[0].x, side[0].y, side[1].x, side[1].y, 0.0};
      PrinterCommand(printer, PrimitiveKind::kLine, points, style, std::string());
    }
  }
}

}  // namespace mz
