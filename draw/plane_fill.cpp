// Fills on the plane by scan lines: the rows of pixel centres crossing the loops, the spans
// between pairs of crossings drawn as plane lines.
#include <algorithm>
#include <cmath>

#include "console/console.hpp"
#include "draw/paper_sink.hpp"

namespace mz {

void FillOnPlane(Console& console, int32_t paperWidth, int32_t paperHeight,
                 std::span<const Vec2> points, std::span<const size_t> loopEnds, int16_t colour,
                 std::vector<double>& crossings) {
  if (paperWidth <= 0 || paperHeight <= 0 || points.empty()) return;
  constexpr int kMaxColumn = GraphicsPlane::kWidth - 1, kMaxRow = GraphicsPlane::kHeight - 1;
  const double toColumn = kMaxColumn / static_cast<double>(paperWidth);
  const double toRow = kMaxRow / static_cast<double>(paperHeight);
  // Pixel coordinates: column from the left, row from the top.
  const auto column = [&](Vec2 p) { return p.x * toColumn; };
  const auto row = [&](Vec2 p) { return (paperHeight - p.y) * toRow; };
  double top = 1e300, bottom = -1e300;
  for (Vec2 p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;  // nothing sound to fill
    top = std::min(top, row(p));
    bottom = std::max(bottom, row(p));
  }
  const int first = std::max(0, static_cast<int>(std::ceil(std::max(top, -1.0))));
  const int last = std::min(kMaxRow, static_cast<int>(std::floor(std::min(bottom, 1e6))));
  for (int r = first; r <= last; ++r) {
    crossings.clear();
    size_t begin = 0;
    for (size_t end : loopEnds) {
      for (size_t i = begin; i < end; ++i) {
        const Vec2 a = points[i], b = points[i + 1 < end ? i + 1 : begin];
        const double ya = row(a), yb = row(b);
        if ((ya <= r && r < yb) || (yb <= r && r < ya)) {
          crossings.push_back(column(a) + (r - ya) * (column(b) - column(a)) / (yb - ya));
        }
      }
      begin = end;
    }
    std::sort(crossings.begin(), crossings.end());
    const double y = paperHeight - r / toRow;
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const double from = std::max(0.0, std::ceil(crossings[k]));
      const double to = std::min<double>(kMaxColumn, std::floor(crossings[k + 1]));
      if (from > to) continue;
      DrawLine(console, from / toColumn, y, to / toColumn, y, colour, -1);
    }
  }
}

}  // namespace mz
