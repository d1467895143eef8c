// The one text function of ENTITIES=ALL: every TEXT, ATTRIB and MTEXT (also inside blocks and
// dimensions) reaches the plane and the printer here, as the strokes of its characters.
#include <cmath>
#include <cstdlib>

#include "console/console.hpp"
#include "draw/paper_sink.hpp"
#include "render/render.hpp"

namespace mz {

namespace {

// The pixel of the plane a paper point rounds to, the plane's window being the paper (0, 0) to
// (width, height), y up. The plane works in single precision, which puts its pixel
// coordinates within 1e-4 of these; a point within kHair of a pixel's edge is not told, since
// the plane may round it either way, nor one off the plane (or not finite).
class PlanePixels {
 public:
  PlanePixels(int32_t width, int32_t height)
      : toColumn_(width > 0 ? (GraphicsPlane::kWidth - 1) / static_cast<double>(width) : 0.0),
        toRow_(height > 0 ? (GraphicsPlane::kHeight - 1) / static_cast<double>(height) : 0.0),
        height_(height) {}
  bool Of(double x, double y, int64_t& column, int64_t& row) const {
    constexpr double kHair = 1e-3;
    const double px = x * toColumn_ + 0.5, py = (height_ - y) * toRow_ + 0.5;
    if (!(std::fabs(px) < 1e9) || !(std::fabs(py) < 1e9) || toColumn_ == 0.0 || toRow_ == 0.0) {
      return false;
    }
    const double cx = std::floor(px), cy = std::floor(py);
    if (px - cx < kHair || cx + 1.0 - px < kHair || py - cy < kHair || cy + 1.0 - py < kHair) {
      return false;
    }
    if (cx < 0 || cx > GraphicsPlane::kWidth - 1 || cy < 0 || cy > GraphicsPlane::kHeight - 1) {
      return false;
    }
    column = static_cast<int64_t>(cx);
    row = static_cast<int64_t>(cy);
    return true;
  }

 private:
  double toColumn_, toRow_, height_;
};

}  // namespace

int DrawTextStrokes(Console& console, Printer& printer, bool printing, const TextRecord& text,
                    const Affine& toPaper, double defaultTextHeight, int16_t colour,
                    TextWork& work) {
  const double tolerance = TextTolerance(toPaper, glyphs::kPaperTolerance);
  const glyphs::TextShape& shape = work.strokes.LayOut(text, defaultTextHeight, tolerance);
  const PlanePixels plane(printer.paperWidth, printer.paperHeight);
  std::vector<double>& xy = work.xy;
  std::vector<Vec2>& dots = work.dots;
  dots.clear();
  int64_t lastDotX = -1, lastDotY = -1;
  const auto dot = [&](double x, double y, int64_t column, int64_t row) {
    if (column == lastDotX && row == lastDotY) return;
    dots.push_back({x, y});
    lastDotX = column;
    lastDotY = row;
  };
  for (std::span<const glyphs::Point> polyline : shape.strokes) {
    xy.resize(2 * polyline.size());
    for (size_t k = 0; k < polyline.size(); ++k) {
      const Vec2 q = toPaper.Apply({polyline[k].x, polyline[k].y});
      xy[2 * k] = q.x;
      xy[2 * k + 1] = q.y;
    }
    // Characters are drawn solid whatever the text's line type. A line whose ends round to the
    // same or neighbouring pixels sets just those two: they are gathered as dots, each drawn
    // once (the lines of small texts are mostly such).
    int64_t startX = 0, startY = 0;
    bool startKnown = xy.size() >= 2 && plane.Of(xy[0], xy[1], startX, startY);
    for (size_t i = 0; i + 3 < xy.size(); i += 2) {
      int64_t endX = 0, endY = 0;
      const bool endKnown = plane.Of(xy[i + 2], xy[i + 3], endX, endY);
      if (startKnown && endKnown && std::abs(endX - startX) <= 1 && std::abs(endY - startY) <= 1) {
        dot(xy[i], xy[i + 1], startX, startY);
        dot(xy[i + 2], xy[i + 3], endX, endY);
      } else {
        DrawLine(console, xy[i], xy[i + 1], xy[i + 2], xy[i + 3], colour, -1);
      }
      startKnown = endKnown;
      startX = endX;
      startY = endY;
    }
    if (printing) PrinterPolyline(printer, xy);
  }
  for (const Vec2& p : dots) DrawLine(console, p.x, p.y, p.x, p.y, colour, -1);
  return shape.placeholders;
}

}  // namespace mz
