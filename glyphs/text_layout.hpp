// Texts as strokes: a TEXT or MTEXT entity laid out with the glyph font into polylines in the
// entity's own units (drawing units, or any units the values are given in: the layout is
// linear), plus the placeholders drawn for characters the font lacks and the text's box.
// Pure functions of their inputs apart from the font's glyph cache.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "glyphs/geometry.hpp"
#include "glyphs/glyph_font.hpp"
#include "glyphs/text_codes.hpp"

namespace mz::glyphs {

// A TEXT entity; an ATTRIB has the same groups, except that its vertical alignment is group 74.
struct TextEntity {
  std::string_view text;  // group 1
  TextEncoding encoding = TextEncoding::kShiftJis;
  Point insertion;                 // groups 10, 20: the first alignment point
  std::optional<Point> alignment;  // groups 11, 21: the second alignment point, when given
  double height = 0;               // group 40
  double rotationDeg = 0;          // group 50
  double widthFactor = 1;          // group 41 (0 is taken as 1)
  double obliqueDeg = 0;           // group 51: the slant of the characters from upright
  int horizontal = 0;  // group 72: 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit
  int vertical = 0;    // group 73: 0 baseline, 1 bottom, 2 middle, 3 top (ATTRIB: group 74)
  int generation = 0;  // group 71: bit 2 mirrored in x (backwards), bit 4 upside down
};

// An MTEXT entity.
struct MTextEntity {
  std::string_view text;  // the values of groups 3 and then group 1, joined
  TextEncoding encoding = TextEncoding::kShiftJis;
  Point insertion;             // groups 10, 20
  double height = 0;           // group 40
  double boxWidth = 0;         // group 41: lines wrap at this width; 0 or less: no wrapping
  int attachment = 1;          // group 71: 1-3 top, 4-6 middle, 7-9 bottom; left, center, right
  double rotationDeg = 0;      // group 50 (degrees, as drawings write it)
  std::optional<Point> xAxis;  // groups 11, 21: the direction of the lines, when given; it
                               // takes the place of the rotation (the reader keeps the last
                               // of the two it met)
  double lineSpacing = 1;      // group 44: a factor of the standard pitch of 5/3 heights
};

// What a text draws.
struct TextShape {
  Strokes strokes;       // glyph contours (closed), placeholder boxes, under- and overlines
  int placeholders = 0;  // characters drawn as a box because the font lacks them
  // The text's box, turned and slanted with the text: for TEXT from the baseline to the
  // height, as wide as the pen travels; for MTEXT the lines' block, as wide as the box width
  // when one is given. Corners: the lower left, upper left, upper right, lower right (in the
  // text's own sense of left and lower).
  std::array<Point, 4> box{};
  // The extents of every stroke point (empty when nothing is drawn); of a glyph a receiver
  // places itself (StrokeReceiver::TakeGlyph), those of its placed box.
  Extents ink;
};

// Takes a text's strokes while it is laid out: batches of whole polylines in the order they are
// drawn, so that a long text is drawn without all its strokes being held.
class StrokeReceiver {
 public:
  virtual ~StrokeReceiver() = default;
  virtual void Take(const Strokes& batch) = 0;
  // Whether the receiver places the glyphs of characters itself (asked once a text): each then
  // comes to TakeGlyph and not through Take, and the strokes before it (placeholders, lines)
  // are taken before it, however few.
  virtual bool PlacesGlyphs() const { return false; }
  // A character's glyph as the font's cache holds it (`glyph.contours`, em units, within
  // `glyph.extents`) and the map that places it in the output.
  virtual void TakeGlyph(const FlatGlyph& glyph, const Affine& place) {
    (void)glyph;
    (void)place;
  }
};
// A batch holds at least this many points (the last one fewer).
inline constexpr size_t kStrokeBatch = 4096;

// Where the em square of a full-width character meets the text height and what the strokes
// may stray from the outline are fixed by the font and the tolerance:
// - tolerance is the most a chord may stray from a glyph's outline, in the text's units; tie
//   it to the output's resolution (PaperTolerance); 0 or less gives a hundredth of the height.
// - A height that is 0, negative or not finite draws nothing (the box collapses onto the
//   insertion point); so does a text whose numbers are not finite.
// - With a receiver, out.strokes goes to it whenever it holds kStrokeBatch points or more and at
//   the end, and is empty on return; the placeholders, box and ink are the whole text's. A text
//   is read from its bytes (more than once where its alignment needs its width or its lines
//   first), so what a layout holds does not grow with the text.
// - output maps the text's units on to those of the output (a paper's): the strokes, the box and
//   the ink come out in its units, each glyph's cached points placed by one map; the tolerance
//   stays in the text's units.
void LayoutText(const TextEntity& text, double tolerance, GlyphFont& font, TextShape& out,
                StrokeReceiver* receiver = nullptr, const Affine& output = {});
void LayoutMText(const MTextEntity& text, double tolerance, GlyphFont& font, TextShape& out,
                 StrokeReceiver* receiver = nullptr, const Affine& output = {});

// With the shared font (SharedFont()).
TextShape LayoutText(const TextEntity& text, double tolerance = 0);
TextShape LayoutMText(const MTextEntity& text, double tolerance = 0);

// The flattening tolerance in a drawing's units for output at `scale` drawing units per paper
// unit (the plot transform's scale; a paper unit is 0.01 mm): kPaperTolerance paper units, half
// a dot of a 240-dpi page printer and a fifth of a plotter pen's width.
inline constexpr double kPaperTolerance = 5.0;
inline double PaperTolerance(double scale) { return kPaperTolerance * scale; }

}  // namespace mz::glyphs
