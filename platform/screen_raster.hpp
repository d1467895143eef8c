// The graphics plane's rasterisers over its 640 x 400 colour indices (row by row): clipped
// patterned lines, midpoint circles and arcs, and the span flood fill with its scratch space.
// Internal to platform/screen and its tests: pixel coordinates, no window, no argument checks.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace mz::raster {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 400;

// Unrounded pixel coordinates: pixel n covers [n - 0.5, n + 0.5).
struct PixelPoint {
  double x = 0, y = 0;
};

inline double RoundPx(double v) { return std::floor(v + 0.5); }

// A line clipped to the plane, its 16-bit pattern in the phase it has from the unclipped start
// (bit 15 first, one step per pixel along the major axis). Non-finite ends draw nothing.
void Line(uint8_t* pixels, PixelPoint a, PixelPoint b, uint8_t colour, uint16_t pattern);

// Angles in radians, in window orientation: from start, counter-clockwise over span.
struct ArcSpan {
  bool full = true;
  double start = 0, span = 0;
};

// The window's orientation of the pixel axes: +1 where a window axis runs with the pixel axis,
// -1 where it runs against it. Arc angles are measured in the window's axes.
struct Orientation {
  double signX = 1, signY = 1;
};

// The midpoint circle of the rounded radius around the rounded centre, only its pixels on the
// plane, and of those only the ones whose angle lies in the arc (or within half a pixel of an
// end). Work is bounded by the plane whatever the radius.
void Circle(uint8_t* pixels, PixelPoint centre, double radiusPx, uint8_t colour, const ArcSpan& arc,
            Orientation orientation);

// The span flood fill: the 4-connected pixels around the seed that are not of the border
// colour get the paint colour. Its stacks are kept from fill to fill, so a fill allocates
// nothing once they have grown, and its work is proportional to the area it paints.
class FloodFill {
 public:
  // False, with nothing changed, when the seed pixel has the border colour.
  bool Run(uint8_t* pixels, int seedX, int seedY, uint8_t paint, uint8_t border);

 private:
  // Row `row` is to be explored over [left, right]; the row before it (row - dir) is filled
  // there. Runs found go on to row + dir, and back to row - dir beyond [left, right].
  struct Segment {
    int16_t row = 0, left = 0, right = 0, dir = 0;
  };
  // Pixels [left, end) of a row, painted in the border colour until the fill is done.
  struct Span {
    int16_t row = 0, left = 0, end = 0;
  };
  std::vector<Segment> segments_;
  std::vector<Span> spans_;
};

}  // namespace mz::raster
