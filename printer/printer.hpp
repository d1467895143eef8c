// Printer output: single bytes through the printer port with the not-ready dialogue, the job
// start and end of each printer kind, and the primitives (line, circle, arc, text box) as LIPS
// or HP-GL commands in the bytes of printer_language/; the outline box of a text.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/job_end.hpp"
#include "console/pointer_flags.hpp"
#include "printer/printer_kind.hpp"
#include "printer_language/printer_codes.hpp"

namespace mz {

// What the printer layer needs of the settings and the screen, and the job's end it records when
// the printer cannot be used or takes no byte.
struct Printer {
  Console& console;
  PointerFlags& pointer;
  JobEnd& end;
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

// The printer's messages: the prompt of a byte refused (JobEnd::kPrinterRefused while it waits)
// on the message line, and the first line of the end when the printer cannot be used
// (JobEnd::kNoPrinter).
inline constexpr std::string_view kPrinterNotReadyMessage =
    "プリンターの準備が出来ていません。確認して ANY KEY ";
inline constexpr std::string_view kPrinterUnusableMessage =
    "プリンターが使用できませんので、プログラムを終了します。";

void PrinterSendByte(Printer& printer, const int16_t& code);
void PrinterBeginJob(Printer& printer);
void PrinterEndJob(Printer& printer);
void PrinterCommand(Printer& printer, PrimitiveKind kind, PlotPoints& points, int16_t& style,
                    const std::string& text);
// A pen-down run (ENTITIES=ALL: texts' contours, fills' strokes): the pen up to the first point
// and down along the others, the points given as x0, y0, x1, y1, ... in paper units. Each point
// lands on (floor(x), floor(y)); a point that lands where the one before it did is passed over,
// and a run whose points all land on one (a single point too) marks that point with a line to
// itself. LIPS: the line command with the start point and an offset from each point to the
// next; NEC: a run of one line as the line command, a longer one as
// "PU x0,y0;PD;PR dx1,dy1,dx2,dy2,...;PA;". Long runs go as several commands
// (kLipsLongestCommand, kHpglLongestCommand). A point that is not finite, or whose numbers LIPS
// cannot carry, is error 6 after the run up to the point before it was sent. No point sends
// nothing.
void PrinterRun(Printer& printer, std::span<const double> xy);
int16_t CharacterCount(std::string_view text);

// The outline box of a text, paper units: (x1, y1) the insertion point, (x3, y3) upper left,
// (x5, y5) upper right, (x7, y7) lower right. As high as the text, as wide as the height times
// the number of characters (count), turned by the rotation (degrees).
struct TextOutline {
  double x1 = 0, y1 = 0, x3 = 0, y3 = 0, x5 = 0, y5 = 0, x7 = 0, y7 = 0;
};
// Whom the box is worked out for. The two form the width's product in their own order, which
// can decide a last unit:
//   kPlane    (cos(angle) * count) * height; a corner that is not finite is error 6, before
//             anything is drawn
//   kPrinter  (cos(angle) * height) * count; the corners are not checked here: each side's
//             line command checks the numbers it sends, so the sides before a bad one go out
enum class TextOutlineFor : uint8_t { kPlane, kPrinter };
TextOutline TextOutlineOf(double x, double y, double height, double rotation, int16_t count,
                          TextOutlineFor use);

}  // namespace mz
