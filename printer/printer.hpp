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
#include "printer/printer_codes.hpp"
#include "printer/printer_kind.hpp"

namespace mz {

// What the printer layer needs of the settings and the screen.
struct Printer {
  Console& console;
  PointerFlags& pointer;
  PrinterKind kind = PrinterKind::kNul;
  int32_t paperWidth = 0;
  int32_t paperHeight = 0;
};

// PlotPoints: indices 1 to 5, paper units (angles in degrees); index 0 is never read.
using PlotPoints = std::array<double, 6>;

// Constants held in single precision, widened.
inline constexpr double kDegreesPerRadian = static_cast<double>(57.3f);
inline constexpr double kQuarterTurn = static_cast<double>(1.57f);

// The primitives a renderer hands to the printer, and what their PlotPoints hold:
//   kLine     start (1, 2), end (3, 4)
//   kCircle   centre (1, 2), radius (3)
//   kArc      centre (1, 2), radius (3), start angle (4), sweep (5), counter-clockwise
//   kTextBox  insertion point (1, 2), text height (3), rotation (4); sent as the four sides of
//             the text's outline box
enum class PrimitiveKind : uint8_t { kLine, kCircle, kArc, kTextBox };

void PrinterSendByte(Printer& printer, const int16_t& code);
void PrinterBeginJob(Printer& printer);
void PrinterEndJob(Printer& printer);
void PrinterCommand(Printer& printer, PrimitiveKind kind, PlotPoints& points, int16_t& style,
                    const std::string& text);
// The lines from each point to the next, the points given as x0, y0, x1, y1, ...: the bytes of
// PrinterCommand's line primitive for each, each point's text formed once.
void PrinterPolyline(Printer& printer, std::span<const double> xy);
int16_t CharacterCount(std::string_view text);

}  // namespace mz
