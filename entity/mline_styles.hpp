// The MLINESTYLE objects of the OBJECTS section as the MLINE reader uses them: each style's
// flags (fill, miters, caps), fill colour and elements (offset, colour, line type), by name.
// Bounded: styles beyond kStyleMemoryLimit bytes are not kept (their MLINEs draw unstyled).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entity/record.hpp"

namespace mz {

inline constexpr size_t kStyleMemoryLimit = size_t{1} << 20;

struct MlineElement {
  double offset = 0.0;               // 49: from the reference line, to its left
  int16_t colour = 0;                // 62: a colour number, 0 BYBLOCK, 256 BYLAYER
  std::string lineType = "BYLAYER";  // 6
};

struct MlineStyle {
  // Group 70.
  static constexpr int kFill = 1, kMiters = 2, kStartSquare = 16, kStartInnerArcs = 32,
                       kStartRound = 64, kEndSquare = 256, kEndInnerArcs = 512, kEndRound = 1024;
  std::string name;
  int flags = 0;
  int16_t fillColour = 256;  // 62 before the elements
  std::vector<MlineElement> elements;
};

class MlineStyleTable {
 public:
  void Clear();
  // An MLINESTYLE object; the first of a name counts.
  void Add(const RecordRef& style);
  // The style of that name (without regard to ASCII case), or null.
  const MlineStyle* Find(std::string_view name) const;
  size_t Size() const { return styles_.size(); }

 private:
  std::vector<MlineStyle> styles_;
  std::unordered_map<std::string, size_t> index_;  // upper-case names
  size_t bytes_ = 0;
};

}  // namespace mz
