/*
 * Draws lines, dots, curves, conics and texts twice: on the console's graphics plane always, and
 * to the printer unless its kind is kNul. The constructor fixes the drawing-to-paper map and the
 * plane's flattening tolerance, and the shapes then arrive in paper coordinates. Curves become
 * chains of straight segments; circles and circular arcs go to the printer as its own commands,
 * with leftover fractions of a degree as lines. Conic and PrintArc share the scratch vector
 * points_, so each flattened chain must be drawn before the next is made.
 */
#include "draw/paper_sink.hpp"

#include <algorithm>
#include <cmath>

#include "dxf/checked_math.hpp"
#include "entity/tables.hpp"
#include "printer_language/printer_codes.hpp"

namespace mz {

namespace {

// For the whole-degree arithmetic in PrintArc; kDegreesPerRadian is kept for the start angle
// handed to the printer, which divides by that same constant.
constexpr double kDegreesPerRadianTrue = 180.0 / kPi;
const std::string kNoText;

}  // namespace

PaperSink::PaperSink(Console& console, Printer& printer, const PlotTransform& transform,
                     const LineTypeTable& lineTypes, double defaultTextHeight)
    : console_(console),
      printer_(printer),
      lineTypes_(lineTypes),
      defaultTextHeight_(defaultTextHeight) {
  // Paper units per drawing unit: at scale 50, k is 0.02 and x = 1000 lands at 20 + offsetX.
  const double k = Quotient(1.0, transform.scale);
  output_ = {k, 0.0, 0.0, k, transform.offsetX, transform.offsetY};
  printing_ = printer.kind != PrinterKind::kNul;
  lips_ = printer.kind == PrinterKind::kLips;
  // The fallback size serves only the tolerance, keeping it above zero when the printer has no
  // paper size.
  const double w = printer.paperWidth > 0 ? printer.paperWidth : 35000;
  const double h = printer.paperHeight > 0 ? printer.paperHeight : 27500;
  planeTolerance_ =
      0.5 * std::min(w / (GraphicsPlane::kWidth - 1), h / (GraphicsPlane::kHeight - 1));
}

void PaperSink::ClipEndlessTo(const Extents& extents) {
  endlessBox_ = {};
  // Written as a negated test so that NaN extents also leave the box empty.
  if (!(extents.minX <= extents.maxX && extents.minY <= extents.maxY)) return;
  endlessBox_.Add(output_.Apply({extents.minX, extents.minY}));
  endlessBox_.Add(output_.Apply({extents.maxX, extents.maxY}));
}

// Remembers only the last name looked up, including a name not found. The key is the name alone,
// so a table changed later would not be noticed while the same name repeats.
int16_t PaperSink::PatternOf(std::string_view lineType) {
  if (lineType.empty()) return -1;
  if (havePattern_ && lineType == lastLineType_) return lastPattern_;
  int16_t pattern = -1;
  bool found = false;
  const int count = std::min<int>(lineTypes_.count, LineTypeTable::kCapacity);
  // Entries count from 1. The exact pass runs over the whole table first: with "Dash" at 1 and
  // "DASH" at 2, "DASH" gets entry 2.
  for (int i = 1; i <= count && !found; ++i) {
    if (lineTypes_.entry[i].name == lineType) {
      pattern = lineTypes_.entry[i].pattern;
      found = true;
    }
  }
  for (int i = 1; i <= count && !found; ++i) {
    if (EqualsNoCase(lineTypes_.entry[i].name, lineType)) {
      pattern = lineTypes_.entry[i].pattern;
      found = true;
    }
  }
  lastLineType_.assign(lineType);
  lastPattern_ = pattern;
  havePattern_ = true;
  return pattern;
}

void PaperSink::PrinterLine(Vec2 a, Vec2 b, int16_t style) {
  PlotPoints p{0.0, a.x, a.y, b.x, b.y, 0.0};
  PrinterCommand(printer_, PrimitiveKind::kLine, p, style, kNoText);
}

void PaperSink::PrintChain(std::span<const Vec2> points, int16_t style) {
  // Adding to i rather than subtracting from size() keeps an empty span from wrapping; fewer than
  // two points draw nothing.
  for (size_t i = 0; i + 1 < points.size(); ++i) PrinterLine(points[i], points[i + 1], style);
}

void PaperSink::PlaneChain(std::span<const Vec2> points, int16_t colour) {
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    DrawLine(console_, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, colour, -1);
  }
}

void PaperSink::Line(Vec2 a, Vec2 b, const Pen& pen) {
  const int16_t style = PatternOf(pen.lineType);
  DrawLine(console_, a.x, a.y, b.x, b.y, PlaneColourOfAci(pen.aci), style);
  if (printing_) PrinterLine(a, b, style);
}

void PaperSink::Dot(Vec2 p, const Pen& pen) {
  DrawLine(console_, p.x, p.y, p.x, p.y, PlaneColourOfAci(pen.aci), -1);
  if (printing_) PrinterLine(p, p, PatternOf(pen.lineType));
}

void PaperSink::Curve(std::span<const Vec2> points, const Pen& pen) {
  PlaneChain(points, PlaneColourOfAci(pen.aci));
  if (printing_) PrintChain(points, PatternOf(pen.lineType));
}

void PaperSink::Conic(const ConicArc& arc, const Pen& pen) {
  const int16_t colour = PlaneColourOfAci(pen.aci);
  // Smaller than half a pixel both ways, so a single point stands for the shape.
  if (std::max(Length(arc.u), Length(arc.v)) < planeTolerance_) {
    DrawLine(console_, arc.centre.x, arc.centre.y, arc.centre.x, arc.centre.y, colour, -1);
  } else {
    FlattenConic(arc, planeTolerance_, 8, points_);
    PlaneChain(points_, colour);
  }
  if (!printing_) return;
  int16_t style = PatternOf(pen.lineType);
  if (!IsCircular(arc)) {
    FlattenConic(arc, kPaperTolerance, 1, points_);
    PrintChain(points_, style);
    return;
  }
  const double radius = Length(arc.u);
  if (arc.Full()) {
    PlotPoints p{0.0, arc.centre.x, arc.centre.y, radius, 0.0, 0.0};
    PrinterCommand(printer_, PrimitiveKind::kCircle, p, style, kNoText);
    return;
  }
  // The arc in paper coordinates, counter-clockwise from `start` (radians): a mirrored map
  // turns the parameter clockwise.
  const double phi = std::atan2(arc.u.y, arc.u.x);
  // With phi 0, start 30° and sweep 60°, a mirrored arc runs from -30° to -90°; counter-clockwise
  // it starts at 0 - 30 - 60 = -90°.
  const double start = Cross(arc.u, arc.v) > 0.0 ? phi + arc.start : phi - arc.start - arc.sweep;
  PrintArc(arc.centre, radius, start, arc.sweep, style);
}

// The printer's arcs run over whole degrees (both kinds floor the sweep; LIPS the start as
// well, LipsArcPartOf): the whole-degree part goes as the arc, the rest of the angle at its ends
// as lines.
void PaperSink::PrintArc(Vec2 centre, double radius, double start, double sweep, int16_t style) {
  // With these axes the conic's parameter is the paper angle itself, so from and to are plain
  // radians.
  const auto flatten = [&](double from, double to) {
    const ConicArc piece{centre, {radius, 0.0}, {0.0, radius}, from, to - from};
    FlattenConic(piece, kPaperTolerance, 1, points_);
    PrintChain(points_, style);
  };
  // In degrees: keeps rounding from losing a whole degree or adding a sliver of line at an end.
  constexpr double kSlack = 1e-9;
  const double first = start * kDegreesPerRadianTrue;
  const double last = first + sweep * kDegreesPerRadianTrue;
  if (lips_) {
    const LipsArcPart part = LipsArcPartOf(first, last, kSlack);
    if (part.Empty()) {
      flatten(start, start + sweep);
      return;
    }
    // Lead-in, arc and tail go out in order along the curve, each end piece only if it exceeds the
    // slack.
    if (part.from > first + kSlack) flatten(start, part.from / kDegreesPerRadianTrue);
    PlotPoints p{0.0, centre.x, centre.y, radius, part.Start(), part.Sweep()};
    PrinterCommand(printer_, PrimitiveKind::kArc, p, style, kNoText);
    if (last > part.to + kSlack) flatten(part.to / kDegreesPerRadianTrue, start + sweep);
    return;
  }
  // NEC: the pen starts at the start point, whose angle the command forms as the start angle
  // divided by DegreesPerRadian.
  const double whole = std::floor(last - first + kSlack);
  if (whole < 1.0) {
    flatten(start, start + sweep);
    return;
  }
  PlotPoints p{0.0, centre.x, centre.y, radius, start * kDegreesPerRadian, whole};
  PrinterCommand(printer_, PrimitiveKind::kArc, p, style, kNoText);
  const double end = start + whole / kDegreesPerRadianTrue;
  if (last - first > whole + kSlack) flatten(end, start + sweep);
}

void PaperSink::Text(const TextRecord& text, const Affine& toOutput) {
  placeholders_ += DrawTextStrokes(console_, printer_, printing_, text, toOutput,
                                   defaultTextHeight_, PlaneColourOfAci(text.pen.aci), text_);
}

}  // namespace mz
