// A glyph outline as the font gives it (contours of straight, quadratic and cubic pieces, in em
// units: the em square is 1 high, the baseline at y = 0) and its flattening into polylines.
// Pure functions; nothing here knows the font file.
#pragma once
#include <cstdint>
#include <vector>

#include "glyphs/geometry.hpp"

namespace mz::glyphs {

struct Outline {
  enum class Op : uint8_t { kMove, kLine, kConic, kCubic };
  std::vector<Op> ops;
  // kMove and kLine take one point (the end), kConic two (control, end), kCubic three.
  std::vector<Point> points;
};

// Appends each contour of `outline` to `out` as a closed polyline. Every point lies on the
// outline and no chord strays from the curve by more than `tolerance` (em units; values below
// 2^-20 are taken as 2^-20). A curve piece gets at most kMaxPiecesPerCurve chords.
inline constexpr int kMaxPiecesPerCurve = 1024;
void FlattenOutline(const Outline& outline, double tolerance, Strokes& out);

}  // namespace mz::glyphs
