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

// The groups of one entry as ENTITIES=ALL reads them, from its name to its next code-0 group at
// the latest: the count (73), the pattern length (40), then the elements by position. An entry
// without 73 or 40 has no elements. False when the reading stopped at the code-0 group, which
// is then the group at hand.
bool ReadEntryElements(DrawingInput& input, GroupPair& group, LineTypeElements& lt) {
  const auto readWithinEntry = [&] {
    ReadGroupPair(input, group);
    return group.code != 0;
  };
  const auto findWithinEntry = [&](int code) {
    while (readWithinEntry()) {
      if (group.code == code) return true;
    }
    return false;
  };
  if (!findWithinEntry(73)) return false;
  const int16_t count = RoundToInt16(DxfNumber(group.value));
  if (!findWithinEntry(40)) return false;
  lt.total = DxfNumber(group.value);
  for (int k = 1; k <= count; ++k) {
    if (!readWithinEntry()) return false;
    lt.count = static_cast<int16_t>(k);
    if (k <= LineTypeElements::kCapacity) lt.length[k] = DxfNumber(group.value);
  }
  return true;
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

void ReadLineTypes(DrawingInput& input, GroupPair& group, LineTypeTable& table, Reading reading) {
  std::array<LineTypeElements, LineTypeTable::kCapacity + 1> read{};
  const bool all = reading == Reading::kAll;
  table.count = 0;
  ReadGroupPair(input, group);
  // ENTITIES=ALL: a table without entries ends at once.
  bool done = all && group.value == "ENDTAB";
  while (!done) {
    bool atEntryEnd = false;  // the entry ended at the code-0 group at hand (ENTITIES=ALL)
    if (group.code == 2) {
      int i = ++table.count;
      table.entry[i].name = group.value;
      if (all) {
        atEntryEnd = !ReadEntryElements(input, group, read[i]);
      } else {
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
    }
    if (!atEntryEnd) ReadGroupPair(input, group);
    done =
        group.value == "ENDTAB" || table.count == LineTypeTable::kCapacity || AtEndOfInput(input);
  }
  for (int i = 1; i <= table.count; ++i) table.entry[i].pattern = LineTypePattern(read[i]);
}

}  // namespace mz
