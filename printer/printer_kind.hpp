// The printer kinds, read once from the PRINTER value of the settings: a LIPS printer, an NEC
// printer that takes HP-GL after its job start, or none ("NUL", and every other value), for
// which nothing is sent. Standard library only: the settings record holds one.
#pragma once
#include <cstdint>
#include <string_view>

namespace mz {

enum class PrinterKind : uint8_t { kNul, kLips, kNec };

// The kind a PRINTER value names (trimmed and upper-cased as the settings reader gives it):
// "LIPS", "NEC", any other value none.
constexpr PrinterKind PrinterKindOf(std::string_view value) {
  if (value == "LIPS") return PrinterKind::kLips;
  if (value == "NEC") return PrinterKind::kNec;
  return PrinterKind::kNul;
}

// The settings' name of a kind: "NUL", "LIPS" or "NEC".
constexpr std::string_view PrinterKindName(PrinterKind kind) {
  switch (kind) {
    case PrinterKind::kLips:
      return "LIPS";
    case PrinterKind::kNec:
      return "NEC";
    case PrinterKind::kNul:
      break;
  }
  return "NUL";
}

}  // namespace mz
