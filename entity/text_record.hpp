// Texts of the entity model: every attribute of a TEXT, ATTRIB or MTEXT in one record, and its
// layout as characters with the glyph font (strokes in the text's own coordinates).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "entity/geometry.hpp"
#include "glyphs/text_layout.hpp"

namespace mz {

// How a shape is drawn: its colour number (1 to 255, ACI) and its line type's name (empty for a
// continuous line), with BYLAYER and BYBLOCK already resolved.
struct Pen {
  int16_t aci = 7;
  std::string_view lineType;
};

enum class TextKind { kText, kAttribute, kMText };

// How a drawing stores the bytes of its texts: Shift JIS (the drawings this program was made
// for), UTF-8 (AC1021 and later), or the Windows Latin code page (ANSI_1252).
enum class TextCoding : uint8_t { kShiftJis, kUtf8, kWindows1252 };

// The coding of a drawing's texts from its $ACADVER and $DWGCODEPAGE (as written, empty when
// absent): UTF-8 from AC1021 on, whatever the code page says; before it, the code page when it
// names UTF-8 or ANSI_1252; Shift JIS otherwise (ANSI_932, DOS932, none, or one without a table
// here).
TextCoding TextCodingOf(std::string_view acadVersion, std::string_view codePage);

// Coordinates are those of the text's own coordinate system (its OCS; an MTEXT's world
// insertion point is given in its OCS, and its rotation from its x-axis direction when it has
// one). Views are valid while the entity is being drawn.
struct TextRecord {
  TextKind kind = TextKind::kText;
  TextCoding coding = TextCoding::kShiftJis;
  Vec2 insert;  // 10, 20
  Vec2 align;   // 11, 21: the second alignment point (TEXT, ATTRIB)
  bool hasAlign = false;
  double height = 0.0;       // 40, drawing units; 0: the drawing's default text height
  double rotation = 0.0;     // 50, degrees
  double widthFactor = 1.0;  // 41 (TEXT, ATTRIB)
  double oblique = 0.0;      // 51, degrees
  int horizontal = 0;        // 72: 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
  int vertical = 0;          // 73 (ATTRIB 74): 0 base line, 1 bottom, 2 middle, 3 top
  int generation = 0;        // 71 (TEXT, ATTRIB): 2 backward, 4 upside down
  int attachment = 1;        // 71 (MTEXT): 1 top left, 2 top centre, ..., 9 bottom right
  double boxWidth = 0.0;     // 41 (MTEXT): the reference box width, 0 for none
  double lineSpacing = 1.0;  // 44 (MTEXT)
  Vec2 direction;            // 11, 21 (MTEXT): the x-axis direction as read, zero when absent
  std::string_view style;    // 7: the text style's name
  std::string_view text;     // 1 (MTEXT: its 3 groups, then 1), raw, with every code in it
  Pen pen;
};

// The most a text's strokes may stray from its glyphs, in the text's own units, for output
// within outputTolerance through toOutput (divided by the map's greatest stretch).
double TextTolerance(const Affine& toOutput, double outputTolerance);

// Lays texts out with the process's glyph font (opened for the first text, its glyphs cached
// per character), keeping its buffers from text to text.
class TextStrokes {
 public:
  // The text's strokes, placeholders, box and ink extents in its own coordinates, or through
  // `output` in the output's, within `tolerance` (in the text's units) of the outlines (0: a
  // hundredth of the height). A height of 0 takes defaultHeight; a text without a positive
  // finite height draws nothing. Valid until the next call. With a receiver the strokes go to
  // it as they are laid out (glyphs::LayoutText).
  const glyphs::TextShape& LayOut(const TextRecord& text, double defaultHeight, double tolerance,
                                  glyphs::StrokeReceiver* receiver = nullptr,
                                  const Affine& output = {});
  // The font, opened by the first call of the process.
  glyphs::GlyphFont& Font();

 private:
  glyphs::GlyphFont* font_ = nullptr;
  std::string bytes_;  // a Windows Latin text as UTF-8
  glyphs::TextShape shape_;
};

}  // namespace mz
