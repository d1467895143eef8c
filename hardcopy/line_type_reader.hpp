// The LTYPE table of a drawing read into the line-type table: each line type's dash elements
// (group 73 the count, 40 the pattern length, then the elements by position) become a 16-bit
// screen pattern, bit 15 the first pixel.
#pragma once
#include <array>
#include <cstdint>

#include "dxf/reader.hpp"
#include "render/line_types.hpp"

namespace mz {

// The dash elements of one line type as read: count from group 73, pattern length from group
// 40, at most the first 10 element lengths (positive a dash, negative a gap, 0 a dot).
struct LineTypeElements {
  static constexpr int kCapacity = 10;
  int16_t count = 0;
  double total = 0.0;
  std::array<double, kCapacity + 1> length{};  // 1..min(count, 10)
};

// The screen pattern: -1 for no elements; otherwise the elements scaled to 16 pixels. A
// pattern length of 0 with elements is error 11.
int16_t LineTypePattern(const LineTypeElements& elements);

// Called right after the value "LTYPE": reads line types until "ENDTAB", the 20th entry (and
// one group more) or the end of the input, then builds their patterns. table.count starts at 0.
// ENTITIES=ALL (Reading::kAll) tests the first group for "ENDTAB" too, and reads an entry no
// further than its next code-0 group: one without groups 73 and 40 has no dash elements (the
// program's own reading looks for them on into the next entries, to the end of the input).
void ReadLineTypes(DrawingInput& input, GroupPair& group, LineTypeTable& table,
                   Reading reading = Reading::kAsEver);

}  // namespace mz
