// The lines of a hatch pattern: each line family of the HATCH (its angle, base point, offset and
// dash items, the pattern's own angle and scale already in them) as the family's parallel lines
// through m, clipped to the boundary's loops by the even-odd rule and dashed by the items.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "entity/scan_lines.hpp"
#include "entity/scene.hpp"

namespace mz {

// The lines and dots one hatch may draw; beyond them the rest of its pattern is left out.
inline constexpr int64_t kMaxPatternPieces = 100'000;

// One line family of a pattern (groups 53, 43 and 44, 45 and 46, 79 and its 49s), in the
// hatch's own coordinates: the lines through base + k offset for every whole k, at `angle`
// degrees; the dash items along them from base + k offset on (a dash positive, a gap
// negative, a dot 0; none: solid).
struct PatternFamily {
  double angle = 0.0;
  Vec2 base, offset;
  std::vector<double> dashes;
};

enum class PatternDrawn : uint8_t {
  kLines,    // drawn
  kTooFine,  // nothing drawn: a family's lines lie closer than the sink's pen, whose ink would
             // cover the area whole
  kCut,      // drawn up to kMaxPatternPieces lines and dots, the rest left out
};

// The families through m, clipped to the loops (output coordinates), as lines and dots in the
// pen: to the sink's Line and Dot. The scanner and the spans are working storage.
PatternDrawn DrawPattern(ShapeSink& sink, std::span<const PatternFamily> families, const Affine& m,
                         std::span<const Vec2> points, std::span<const size_t> loopEnds,
                         const Pen& pen, LineScanner& scanner, std::vector<Crossing>& spans);

}  // namespace mz
