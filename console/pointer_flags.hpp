// Program-wide pointer state of the message-line and key helpers.
#pragma once
#include <cstdint>

namespace mz {

struct PointerFlags {
  int16_t visible = 0;   // PointerVisible: -1 while shown by ShowPointer
  int16_t detected = 0;  // cached detection: -1 once PointerPresent found the device
};

}  // namespace mz
