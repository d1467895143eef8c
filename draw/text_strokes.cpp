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

// Draws a text's strokes as the layout hands them over: each polyline solid on the plane and,
// when printing, to the printer as consecutive lines.
class StrokeDrawer final : public glyphs::StrokeReceiver {
 public:
  StrokeDrawer(Console& console, Printer& printer, bool printing, const Affine& toPaper,
               int16_t colour, TextWork& work)
      : console_(console),
        printer_(printer),
        printing_(printing),
        toPaper_(toPaper),
        colour_(colour),
        work_(work),
        plane_(printer.paperWidth, printer.paperHeight) {
    work_.dots.clear();
  }

  void Take(const glyphs::Strokes& batch) override {
    for (std::span<const glyphs::Point> polyline : batch) Polyline(polyline);
    // The dots are drawn once the text is, or when they are many.
    if (work_.dots.size() >= kDotBatch) DrawDots();
  }

  void DrawDots() {
    for (const Vec2& p : work_.dots) DrawLine(console_, p.x, p.y, p.x, p.y, colour_, -1);
    work_.dots.clear();
  }

 private:
  static constexpr size_t kDotBatch = 4096;

  void Dot(double x, double y, int64_t column, int64_t row) {
    if (column == lastDotX_ && row == lastDotY_) return;
    work_.dots.push_back({x, y});
    lastDotX_ = column;
    lastDotY_ = row;
  }

  void Polyline(std::span<const glyphs::Point> polyline) {
    std::vector<double>& xy = work_.xy;
    xy.resize(2 * polyline.size());
    for (size_t k = 0; k < polyline.size(); ++k) {
      const Vec2 q = toPaper_.Apply({polyline[k].x, polyline[k].y});
      xy[2 * k] = q.x;
      xy[2 * k + 1] = q.y;
    }
    // Characters are drawn solid whatever the text's line type. A line whose ends round to the
    // same or neighbouring pixels sets just those two: they are gathered as dots, each drawn
    // once (the lines of small texts are mostly such).
    int64_t startX = 0, startY = 0;
    bool startKnown = xy.size() >= 2 && plane_.Of(xy[0], xy[1], startX, startY);
    for (size_t i = 0; i + 3 < xy.size(); i += 2) {
      int64_t endX = 0, endY = 0;
      const bool endKnown = plane_.Of(xy[i + 2], xy[i + 3], endX, endY);
      if (startKnown && endKnown && std::abs(endX - startX) <= 1 && std::abs(endY - startY) <= 1) {
        Dot(xy[i], xy[i + 1], startX, startY);
        Dot(xy[i + 2], xy[i + 3], endX, endY);
      } else {
        DrawLine(console_, xy[i], xy[i + 1], xy[i + 2], xy[i + 3], colour_, -1);
      }
      startKnown = endKnown;
      startX = endX;
      startY = endY;
    }
    if (printing_) PrinterPolyline(printer_, xy);
  }

  Console& console_;
  Printer& printer_;
  bool printing_;
  const Affine& toPaper_;
  int16_t colour_;
  TextWork& work_;
  PlanePixels plane_;
  int64_t lastDotX_ = -1, lastDotY_ = -1;
};

}  // namespace

int DrawTextStrokes(Console& console, Printer& printer, bool printing, const TextRecord& text,
                    const Affine& toPaper, double defaultTextHeight, int16_t colour,
                    TextWork& work) {
  const double tolerance = TextTolerance(toPaper, glyphs::kPaperTolerance);
  StrokeDrawer drawer(console, printer, printing, toPaper, colour, work);
  const glyphs::TextShape& shape = work.strokes.LayOut(text, defaultTextHeight, tolerance, &drawer);
  drawer.DrawDots();
  return shape.placeholders;
}

}  // namespace mz
