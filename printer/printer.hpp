// Printer output: single bytes through the printer port with the not-ready dialogue, the job
// start and end of each printer kind, the compact number encoding of LIPS, and the
// translation of primitives (line, circle, arc, text box) into LIPS or HP-GL commands.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/pointer_flags.hpp"

namespace mz {

// What the printer layer needs of the settings and the screen.
struct Printer {
  Console& console;
  PointerFlags& pointer;
  std::string kind;  // "LIPS", "NEC" or "NUL"
  int32_t paperWidth = 0;
  int32_t paperHeight = 0;
};

// PlotPoints: indices 1 to 5, paper units (angles in degrees); index 0 is never read.
using PlotPoints = std::array<double, 6>;

struct LipsDigits {
  std::array<int16_t, 6> digit{};  // elements 1..5; 1 is the least significant
  int16_t count = 1;
};

// Constants held in single precision, widened.
inline constexpr double kDegreesPerRadian = static_cast<double>(57.3f);
inline constexpr double kQuarterTurn = static_cast<double>(1.57f);

// Primitive kinds.
inline const std::string kKindLine = "線";
inline const std::string kKindCircle = "円";
inline const std::string kKindArc = "円弧";
inline const std::string kKindText = "字";

void PrinterSendByte(Printer& printer, const int16_t& code);
void PrinterBeginJob(Printer& printer);
void PrinterEndJob(Printer& printer);
void EncodeLipsNumber(const double& value, LipsDigits& digits);
void PrinterCommand(Printer& printer, const std::string& kind, PlotPoints& points, int16_t& style,
                    const std::string& text);
// The lines from each point to the next, the points given as x0, y0, x1, y1, ...: the bytes of
// PrinterCommand's line primitive for each, each point's text formed once.
void PrinterPolyline(Printer& printer, std::span<const double> xy);
int16_t CharacterCount(std::string_view text);

}  // namespace mz
