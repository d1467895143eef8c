// The one text function of ENTITIES=ALL: every TEXT, ATTRIB and MTEXT (also inside blocks and
// dimensions) reaches the plane and the printer here, as the strokes of its characters.
#include <cmath>

#include "draw/paper_sink.hpp"
#include "render/group_loop.hpp"
#include "render/render.hpp"

namespace mz {

int DrawTextStrokes(Console& console, Printer& printer, bool printing, const TextRecord& text,
                    const Affine& toPaper, double defaultTextHeight, int16_t colour,
                    TextStrokes& strokes, std::vector<Vec2>& points) {
  const double tolerance = TextTolerance(toPaper, glyphs::kPaperTolerance);
  const glyphs::TextShape& shape = strokes.LayOut(text, defaultTextHeight, tolerance);
  int16_t style = -1;
  const std::string noText;
  for (std::span<const glyphs::Point> polyline : shape.strokes) {
    points.clear();
    for (const glyphs::Point& p : polyline) points.push_back(toPaper.Apply({p.x, p.y}));
    // Characters are drawn solid whatever the text's line type.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      DrawLine(console, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, colour, -1);
    }
    if (!printing) continue;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      PlotPoints p{0.0, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, 0.0};
      PrinterCommand(printer, kKindLine, p, style, noText);
    }
  }
  return shape.placeholders;
}

}  // namespace mz
