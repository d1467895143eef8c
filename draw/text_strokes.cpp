// The one text function of ENTITIES=ALL: every TEXT, ATTRIB and MTEXT (also inside blocks and
// dimensions) reaches the plane and the printer here, as the strokes of its characters.
#include <cmath>
#include <cstdlib>

#include "console/console.hpp"
#include "draw/paper_sink.hpp"
#include "render/render.hpp"

namespace mz {

namespace {

// The pixels of the plane, whose window is the paper (0, 0) to (width, height), y up: Map takes
// paper units to pixel coordinates (x right, y down, pixel centres on whole numbers plus a
// half), and Of tells the pixel a point rounds to. The plane works in single precision, which
// puts its pixel coordinates within 1e-4 of these; a point within kHair of a pixel's edge is
// not told, since the plane may round it either way, nor one off the plane (or not finite).
class PlanePixels {
 public:
  PlanePixels(int32_t width, int32_t height) : usable_(width > 0 && height > 0) {
    if (!usable_) return;
    const double toColumn = (GraphicsPlane::kWidth - 1) / static_cast<double>(width);
    const double toRow = (GraphicsPlane::kHeight - 1) / static_cast<double>(height);
    map_ = {toColumn, 0, 0, -toRow, 0.5, height * toRow + 0.5};
  }
  const glyphs::Affine& Map() const { return map_; }
  // The pixel of a point in pixel coordinates.
  bool Of(glyphs::Point pixel, int32_t& column, int32_t& row) const {
    constexpr double kHair = 1e-3;
    const double px = pixel.x, py = pixel.y;
    // On the plane (a NaN fails here too), so that truncation is the floor.
    if (!(px >= kHair && px <= GraphicsPlane::kWidth - kHair && py >= kHair &&
          py <= GraphicsPlane::kHeight - kHair && usable_)) {
      return false;
    }
    const auto cx = static_cast<int32_t>(px), cy = static_cast<int32_t>(py);
    if (std::fabs(px - cx - 0.5) > 0.5 - kHair || std::fabs(py - cy - 0.5) > 0.5 - kHair) {
      return false;
    }
    column = cx;
    row = cy;
    return true;
  }

 private:
  bool usable_;
  glyphs::Affine map_;
};

// Draws a text's strokes as the layout hands them over: each polyline solid on the plane and,
// when printing, to the printer as one pen-down run in paper units. Characters are drawn solid
// whatever the text's line type. A line whose ends round to the same or neighbouring pixels
// sets just those two: they are gathered as dots, each pixel set once for the whole text (it is
// drawn in one colour, so a pixel it set stays set whatever else of it is drawn). The lines of
// small texts are mostly such, and a glyph whose box lies within one pixel is that pixel alone.
class StrokeDrawer final : public glyphs::StrokeReceiver {
 public:
  StrokeDrawer(Console& console, Printer& printer, bool printing, int16_t colour, TextWork& work)
      : console_(console),
        printer_(printer),
        printing_(printing),
        colour_(colour),
        work_(work),
        plane_(printer.paperWidth, printer.paperHeight) {
    work_.dots.clear();
    work_.drawn.resize(static_cast<size_t>(GraphicsPlane::kWidth) * GraphicsPlane::kHeight);
    drawn_ = work_.drawn.data();
  }
  // The pixels the text set are forgotten, however the text ended.
  ~StrokeDrawer() override {
    for (uint32_t pixel : work_.marked) drawn_[pixel] = 0;
    work_.marked.clear();
    work_.dots.clear();
  }
  StrokeDrawer(const StrokeDrawer&) = delete;
  StrokeDrawer& operator=(const StrokeDrawer&) = delete;

  // Placeholders and under- and overlines, in paper units.
  void Take(const glyphs::Strokes& batch) override {
    for (std::span<const glyphs::Point> polyline : batch) {
      PlanePolyline(polyline, {});
      if (printing_) Print(polyline, {});
    }
    DrawDotsWhenMany();
  }

  bool PlacesGlyphs() const override { return true; }

  void TakeGlyph(const glyphs::FlatGlyph& glyph, const glyphs::Affine& place) override {
    if (glyph.extents.Empty()) return;
    const glyphs::Affine toPixels = glyphs::Compose(plane_.Map(), place);
    int32_t column = 0, row = 0;
    if (OnePixel(glyph.extents, toPixels, column, row)) {
      Dot(glyph.contours.AllPoints()[0], place, column, row);
    } else {
      for (std::span<const glyphs::Point> contour : glyph.contours) PlanePolyline(contour, place);
    }
    if (printing_) {
      for (std::span<const glyphs::Point> contour : glyph.contours) Print(contour, place);
    }
    DrawDotsWhenMany();
  }

  void DrawDots() {
    for (const Vec2& p : work_.dots) DrawLine(console_, p.x, p.y, p.x, p.y, colour_, -1);
    work_.dots.clear();
  }

 private:
  static constexpr size_t kDotBatch = 4096;

  // The dots are drawn once the text is, or when they are many.
  void DrawDotsWhenMany() {
    if (work_.dots.size() >= kDotBatch) DrawDots();
  }

  // Whether the box `e` (em units) lies within one pixel through toPixels, and which.
  bool OnePixel(const glyphs::Extents& e, const glyphs::Affine& toPixels, int32_t& column,
                int32_t& row) const {
    glyphs::Extents box;
    for (glyphs::Point corner : {glyphs::Point{e.minX, e.minY}, glyphs::Point{e.maxX, e.minY},
                                 glyphs::Point{e.minX, e.maxY}, glyphs::Point{e.maxX, e.maxY}}) {
      box.Add(toPixels(corner));
    }
    int32_t lastColumn = 0, lastRow = 0;
    return plane_.Of({box.minX, box.minY}, column, row) &&
           plane_.Of({box.maxX, box.maxY}, lastColumn, lastRow) && column == lastColumn &&
           row == lastRow;
  }

  // The pixel of the point p placed, told by its pixel coordinates.
  void Dot(glyphs::Point p, const glyphs::Affine& place, int32_t column, int32_t row) {
    const auto pixel = static_cast<uint32_t>(row * GraphicsPlane::kWidth + column);
    if (pixel == lastDot_) return;
    lastDot_ = pixel;
    if (drawn_[pixel] != 0) return;
    drawn_[pixel] = 1;
    work_.marked.push_back(pixel);
    const glyphs::Point paper = place(p);
    work_.dots.push_back({paper.x, paper.y});
  }

  // The polyline's points placed in paper units, on the plane.
  void PlanePolyline(std::span<const glyphs::Point> polyline, const glyphs::Affine& place) {
    const glyphs::Affine toPixels = glyphs::Compose(plane_.Map(), place);
    int32_t startX = 0, startY = 0;
    bool startKnown = plane_.Of(toPixels(polyline[0]), startX, startY);
    for (size_t k = 1; k < polyline.size(); ++k) {
      int32_t endX = 0, endY = 0;
      const bool endKnown = plane_.Of(toPixels(polyline[k]), endX, endY);
      if (startKnown && endKnown && std::abs(endX - startX) <= 1 && std::abs(endY - startY) <= 1) {
        Dot(polyline[k - 1], place, startX, startY);
        Dot(polyline[k], place, endX, endY);
      } else {
        const glyphs::Point from = place(polyline[k - 1]), to = place(polyline[k]);
        DrawLine(console_, from.x, from.y, to.x, to.y, colour_, -1);
      }
      startKnown = endKnown;
      startX = endX;
      startY = endY;
    }
  }

  // The polyline's points placed in paper units, to the printer.
  void Print(std::span<const glyphs::Point> polyline, const glyphs::Affine& place) {
    std::vector<double>& xy = work_.xy;
    xy.resize(2 * polyline.size());
    for (size_t k = 0; k < polyline.size(); ++k) {
      const glyphs::Point q = place(polyline[k]);
      xy[2 * k] = q.x;
      xy[2 * k + 1] = q.y;
    }
    PrinterRun(printer_, xy);
  }

  Console& console_;
  Printer& printer_;
  bool printing_;
  int16_t colour_;
  TextWork& work_;
  PlanePixels plane_;
  uint8_t* drawn_ = nullptr;
  uint32_t lastDot_ = UINT32_MAX;  // the pixel of the last dot
};

}  // namespace

int DrawTextStrokes(Console& console, Printer& printer, bool printing, const TextRecord& text,
                    const Affine& toPaper, double defaultTextHeight, int16_t colour,
                    TextWork& work) {
  const double tolerance = TextTolerance(toPaper, glyphs::kPaperTolerance);
  StrokeDrawer drawer(console, printer, printing, colour, work);
  const glyphs::TextShape& shape =
      work.strokes.LayOut(text, defaultTextHeight, tolerance, &drawer, toPaper);
  drawer.DrawDots();
  return shape.placeholders;
}

}  // namespace mz
