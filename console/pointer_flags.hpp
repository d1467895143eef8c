// Program-wide pointer state of the message-line and key helpers.
#pragma once
namespace mz {

struct PointerFlags {
  bool visible = false;   // PointerVisible: while shown by ShowPointer
  bool detected = false;  // cached detection: once PointerPresent found the device
};

}  // namespace mz
