// Pieces of the header report that tests reach directly: the reference paper sizes and the
// scale denominators computed from the area the header declares.
#pragma once
#include <array>
#include <cstdint>

namespace mz::report {

inline constexpr int kPaperSizeCount = 5;  // A0 to A4

struct PaperSize {
  int16_t longSide = 0;   // W
  int16_t shortSide = 0;  // H
};

// A0 1192 x 840, then each size's long side is the short side before it and its short side half
// the long side before it, to the nearest integer.
std::array<PaperSize, kPaperSizeCount> ReferencePaperSizes();

// The coordinates read from the header; a variable the header lacks stays 0.
struct HeaderArea {
  double extMinX = 0.0, extMinY = 0.0, extMaxX = 0.0, extMaxY = 0.0;
  double limMinX = 0.0, limMinY = 0.0, limMaxX = 0.0, limMaxY = 0.0;
};

// S(0) to S(4): the larger of floor(width / W) and floor(height / H), each held in 16 bits
// (error 6 beyond), at least 1.
std::array<int16_t, kPaperSizeCount> ScaleDenominators(const HeaderArea& area);

}  // namespace mz::report
