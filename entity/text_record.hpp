// Texts of the entity model: every attribute of a TEXT, ATTRIB or MTEXT in one record, and the
// layout of a text as outline boxes (one per line: as high as the text, as wide as the height
// times the number of characters, placed by the text's alignment or attachment).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entity/geometry.hpp"

namespace mz {

// How a shape is drawn: its colour number (1 to 255, ACI) and its line type's name (empty for a
// continuous line), with BYLAYER and BYBLOCK already resolved.
struct Pen {
  int16_t aci = 7;
  std::string_view lineType;
};

enum class TextKind { kText, kAttribute, kMText };

// Coordinates are those of the text's own coordinate system (its OCS; an MTEXT's world
// insertion point is given in its OCS, and its rotation from its x-axis direction when it has
// one). Views are valid while the entity is being drawn.
struct TextRecord {
  TextKind kind = TextKind::kText;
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
  std::string_view text;     // 1 (MTEXT: its 3 groups, then 1, with the formatting codes)
  Pen pen;
};

// One line of a laid-out text: the lower left corner of its box (on the base line), the unit
// vectors along the base line and up the box, its size, and its characters (the formatting
// codes taken out; a special character stands as one character).
struct TextLine {
  Vec2 origin, along, up;
  double width = 0.0, height = 0.0;
  std::string_view characters;
};
struct TextLayout {
  std::vector<TextLine> lines;
  std::string plain;  // the lines' characters
};

// The boxes of a text in its own coordinates; none for a text without characters or height.
// A height of 0 takes defaultHeight. An MTEXT breaks at its paragraph codes and, when it has a
// box width, at blanks (and between double-byte characters) where a line would grow wider.
void LayOutText(const TextRecord& text, double defaultHeight, TextLayout& layout);

// Shift JIS characters (a lead byte with the byte after it counts once).
size_t CharactersOf(std::string_view sjis);

}  // namespace mz
