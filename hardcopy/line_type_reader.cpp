/*
 * Collects the dash elements of each line type first and turns them into 16-bit patterns only when
 * reading has stopped. Both element lengths and table entries are counted from 1, so index 0 stays
 * unused.
 */
#include "hardcopy/line_type_reader.hpp"

#include <cmath>

#include "dxf/checked_math.hpp"
#include "dxf/reader.hpp"
#include "dxf/text.hpp"

namespace mz {

namespace {

void ReadUntilCode(DrawingInput& input, GroupPair& group, int code) {
  do {
    ReadGroupPair(input, group);
  } while (group.code != code);
}

}  // namespace

// With total 16 and lengths 12 and -4 the unit is 1, the elements become 13 and -3, and bits 15 to
// 3 are set: 0xFFF8.
int16_t LineTypePattern(const LineTypeElements& elements) {
  if (elements.count == 0) return -1;
  double unit = Quotient(16.0, elements.total);
  int n =
      elements.count < LineTypeElements::kCapacity ? elements.count : LineTypeElements::kCapacity;
  std::array<double, LineTypeElements::kCapacity + 1> e{};
  double sum = 0;
  for (int k = 1; k <= n; ++k) {
    // Floor plus one gives a dot one pixel and shortens gaps: -4 becomes -3, and a gap of one
    // pixel or less vanishes.
    e[k] = std::floor(Finite(elements.length[k] * unit)) + 1;
    sum = Finite(sum + std::fabs(e[k]));
  }
  if (sum > 16) {
    double excess = sum - 16;
    // Only the first element gives way, and only when it is long enough; otherwise the tail is cut
    // off at bit 0.
    if (e[1] >= excess) e[1] -= excess;
  }
  int p = 16;
  uint32_t acc = 0;
  for (int k = 1; k <= n && p >= 0; ++k) {
    bool on = e[k] > 0;
    double length = std::fabs(e[k]);
    for (double unitStep = 0; unitStep < length; unitStep += 1) {
      --p;
      if (p < 0) break;
      if (on) acc += uint32_t{1} << p;
    }
  }
  return static_cast<int16_t>(static_cast<uint16_t>(acc));
}

void ReadLineTypes(DrawingInput& input, GroupPair& group, LineTypeTable& table) {
  std::array<LineTypeElements, LineTypeTable::kCapacity + 1> read{};
  table.count = 0;
  ReadGroupPair(input, group);
  for (;;) {
    if (group.code == 2) {
      int i = ++table.count;
      table.entry[i].name = group.value;
      LineTypeElements& lt = read[i];
      ReadUntilCode(input, group, 73);
      lt.count = RoundToInt16(DxfNumber(group.value));
      ReadUntilCode(input, group, 40);
      lt.total = DxfNumber(group.value);
      // Elements beyond the tenth are read and not kept.
      for (int k = 1; k <= lt.count; ++k) {
        ReadGroupPair(input, group);
        if (k <= LineTypeElements::kCapacity) lt.length[k] = DxfNumber(group.value);
      }
    }
    ReadGroupPair(input, group);
    if (group.value == "ENDTAB" || table.count == LineTypeTable::kCapacity || AtEndOfInput(input)) {
      break;
    }
  }
  for (int i = 1; i <= table.count; ++i) table.entry[i].pattern = LineTypePattern(read[i]);
}

}  // namespace mz
