// The pixels of a PNG page: grey levels on white, drawn with a round pen. A segment is the
// capsule the pen sweeps, an arc a chain of such segments; each pixel gets the share of it the
// stroke covers, measured across the stroke from the pixel's centre. Ink only darkens (a pixel
// keeps its darkest stroke), so joints and crossings show no seams and the order of the strokes
// does not matter. The work of a stroke is its length times the pen's width in pixels: strokes
// are gathered and drawn a band of rows at a time, so that the pixels being inked stay in the
// processor's cache however long the strokes are.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mz {

class InkRaster {
 public:
  // White pixels; throws std::bad_alloc when they do not fit in memory.
  InkRaster(int width, int height, double penWidthPx);

  int width() const { return width_; }
  int height() const { return height_; }
  // 255 white, 0 black; strokes count once Flush has drawn them.
  uint8_t Grey(int x, int y) const {
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  }

  // In pixels, (0, 0) the top left corner of the top left pixel, y down. Strokes beyond the
  // page cost only their part on it; non-finite coordinates draw nothing.
  void Segment(double x1, double y1, double x2, double y2);
  // The points (cx + r cos t, cy + r sin t) for t from `from` to `to` (radians, from <= to).
  void Arc(double cx, double cy, double r, double from, double to);
  // Draws the strokes gathered so far.
  void Flush();

  // Flushes, then writes an 8-bit grey PNG; false with the reason.
  bool WritePng(const std::string& path, std::string& error);

 private:
  struct Line {
    double x1, y1, x2, y2;
  };
  // The part of the line within pixel rows [top, bottom]: along its major axis m (rows when
  // steep, columns when flat), a short span across it at each step.
  void Stroke(const Line& line, int top, int bottom);

  int width_ = 0;
  int height_ = 0;
  double half_ = 0;     // half the pen's width
  double reach_ = 0;    // beyond this distance from the stroke a pixel centre gets no ink
  double toIndex_ = 0;  // squared distance to an index of coverage_
  std::vector<uint8_t> coverage_;  // grey level by squared distance, 0 .. reach^2
  std::vector<uint8_t> pixels_;
  std::vector<Line> pending_;
};

}  // namespace mz
