// The line types of the last drawing whose LTYPE table was read, as 16-bit screen patterns.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace mz {

struct LineType {
  std::string name;
  int16_t pattern = -1;  // bit 15 first pixel; -1 solid
};

struct LineTypeTable {
  static constexpr int kCapacity = 20;
  int16_t count = 0;
  std::array<LineType, kCapacity + 1> entry{};  // entries 1..count
};

}  // namespace mz
