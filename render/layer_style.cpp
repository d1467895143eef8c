// The screen colour of a layer and the screen pattern of a line type.
#include <cstdint>
#include <string_view>

#include "dxf/checked_math.hpp"
#include "dxf/text.hpp"
#include "render/render.hpp"

namespace mz {

int16_t LayerColour(std::string_view layerName) {
  int32_t n = RoundToInt32(DxfNumber(layerName));
  return static_cast<int16_t>(n % 7 + 1);  // C++ % truncates: the sign is that of n
}

void LineStyleOf(const LineTypeTable& table, std::string_view name, int16_t& style) {
  if (name.empty()) {
    style = -1;
    return;
  }
  for (int i = 1; i <= table.count && i <= LineTypeTable::kCapacity; ++i) {
    if (table.entry[i].name == name) {
      style = table.entry[i].pattern;
      return;
    }
  }
}

}  // namespace mz
