// Mode 1 of the auto-fix: the entities corrected to the drawing area the header declares, line
// by line (coordinates outside become 0, circles outside a small circle, texts cut, angles
// brought into the turn), and the line rules it is made of.
#pragma once
#include <cstddef>
#include <string_view>

#include "dxf/reader.hpp"
#include "program/program.hpp"

namespace mz::autofix {

void FixEntitiesByArea(Program& program);

// How the entity correction takes a line where it expects a group code.
enum class CodeLine {
  kPlausible,   // "0", or a number strictly between 0 and 100
  kWholeGroup,  // an integer code of 100 or more, or negative: the group is kept as read
  kNotACode,    // anything else: dropped
};
CodeLine ClassifyCodeLine(std::string_view line);
// The same, with the code of the line (CodeOfLine) into code.
CodeLine ClassifyCodeLine(std::string_view line, GroupCode& code);

// The bytes of text kept by the text cut to textLength bytes (textLength > 0): one byte less
// when the last byte kept would be the lead byte of a double-byte character.
size_t TextCutLength(std::string_view text, int textLength);

// An angle of group 50 brought into 0 to 360 (one turn added, the remainder of the whole part
// taken with its sign, the fraction added back), in single precision.
float AngleIntoTurn(double angle);

}  // namespace mz::autofix
