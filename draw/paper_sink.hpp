// The drawing of ENTITIES=ALL: the shapes of the entity model on the graphics plane (in paper
// units, the plane showing the whole paper) and to the printer as the primitives the renderers
// send (lines, circles, arcs) through PrinterCommand; texts as the strokes of their characters.
//   Plane: straight lines with their line type's pattern; curves (circles, arcs, ellipses,
//   splines) flattened to the plane's pixels and solid, as the renderers draw circles; fills
//   by scan lines, so a fill never runs out of its shape.
//   Printer: a circle or circular arc as a circle or arc command, its whole-degree part sent as
//   the arc and the rest of the angle as short lines; any other curve as lines within
//   kPaperTolerance of it; fills as pen strokes that cover them, the way pen plotters fill: an
//   area by parallel strokes clipped to its outline (by the even-odd rule, in the direction of
//   the fewest), a band by strokes running along it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "dxf/measures.hpp"
#include "entity/scan_lines.hpp"
#include "entity/scene.hpp"
#include "printer/printer.hpp"
#include "render/line_types.hpp"
#include "render/plot_transform.hpp"

namespace mz {

// How far a chain of printed lines may stray from its curve, in paper units (0.01 mm).
inline constexpr double kPaperTolerance = 2.5;

// The pen a printed page is drawn with, in paper units: 0.25 mm, the pen of the virtual
// plotter's pages (plotter/plot_render.cpp). A fill goes to the printer as strokes of this pen
// kFillStep apart, a fifth of the pen overlapping the next, so neither the floor the printers
// take of their numbers nor a page's smoothing leaves a seam between them; each stroke keeps
// half a pen inside the fill's outline.
inline constexpr double kPenWidth = 25.0;
inline constexpr double kFillStep = 20.0;

// What the text function keeps from text to text.
struct TextWork {
  TextStrokes strokes;
  std::vector<double> xy;  // a polyline's paper points for the printer: x, y, x, y, ...
  std::vector<Vec2> dots;  // the pixels of a text's lines that stay within a pixel of their ends
  // The plane's pixels (row by row) the text's dots set so far, 1 each, and their indices.
  std::vector<uint8_t> drawn;
  std::vector<uint32_t> marked;
};

class PaperSink final : public ShapeSink {
 public:
  PaperSink(Console& console, Printer& printer, const PlotTransform& transform,
            const LineTypeTable& lineTypes, double defaultTextHeight);
  const Affine& Output() const override { return output_; }
  double Tolerance() const override { return kPaperTolerance; }
  void Line(Vec2 a, Vec2 b, const Pen& pen) override;
  void Conic(const ConicArc& arc, const Pen& pen) override;
  void Curve(std::span<const Vec2> points, const Pen& pen) override;
  void Text(const TextRecord& text, const Affine& toOutput) override;
  void Fill(std::span<const Vec2> points, std::span<const size_t> loopEnds,
            const Pen& pen) override;
  void Band(std::span<const Vec2> left, std::span<const Vec2> right, bool freeStart, bool freeEnd,
            const Pen& pen) override;
  void Dot(Vec2 p, const Pen& pen) override;
  Bounds EndlessBox() const override { return endlessBox_; }
  // Endless lines are drawn within the measured extents (of everything else), in paper
  // coordinates; extents of nothing measured (the data check's start values, min above max)
  // draw none.
  void ClipEndlessTo(const Extents& extents);
  double PenWidth() const override { return kPenWidth; }

  // The screen pattern of a line type: the line-type table's pattern of that name (exact, else
  // without regard to ASCII case); solid for a continuous line and for a name the table does
  // not hold.
  int16_t PatternOf(std::string_view lineType);

  // Characters the font lacks, drawn as their boxes so far.
  int64_t Placeholders() const { return placeholders_; }

 private:
  void PrinterLine(Vec2 a, Vec2 b, int16_t style);
  void PrintArc(Vec2 centre, double radius, double start, double sweep, int16_t style);
  void PrintChain(std::span<const Vec2> points, int16_t style);
  void PlaneChain(std::span<const Vec2> points, int16_t colour);
  // Fills to the printer as strokes (paper_fill.cpp).
  void PrintFill(std::span<const Vec2> points, std::span<const size_t> loopEnds);
  void PrintBand(std::span<const Vec2> left, std::span<const Vec2> right, bool freeStart,
                 bool freeEnd);
  void PrintStroke(std::vector<double>& xy, bool trimStart, bool trimEnd, bool reversed);

  Console& console_;
  Printer& printer_;
  const LineTypeTable& lineTypes_;
  double defaultTextHeight_;
  Affine output_;
  bool printing_ = false;
  bool lips_ = false;
  double planeTolerance_ = 0.0;  // half a pixel, in paper units
  std::string lastLineType_;
  int16_t lastPattern_ = -1;
  bool havePattern_ = false;
  std::vector<Vec2> points_;
  std::vector<double> crossings_;
  LineScanner scanner_;
  std::vector<Crossing> spans_;
  std::vector<double> stroke_;
  std::vector<std::vector<double>> strokes_;
  // A band's section as its strokes cross it: its width, where the first and last stroke meet it.
  struct Section {
    double width = 0.0, first = 0.5, last = 0.5;
  };
  std::vector<Section> sections_;
  TextWork text_;
  int64_t placeholders_ = 0;
  Bounds endlessBox_;
};

// The one text function: the text laid out as characters (TextStrokes) within
// glyphs::kPaperTolerance (0.05 mm) of the glyphs' outlines on paper, straight in paper units
// through toPaper, each polyline drawn solid on the plane in colour (a pixel the text set is not
// set again) and, when printing, sent to the printer as one pen-down run (PrinterRun).
// Returns the placeholders drawn (characters the font lacks).
int DrawTextStrokes(Console& console, Printer& printer, bool printing, const TextRecord& text,
                    const Affine& toPaper, double defaultTextHeight, int16_t colour,
                    TextWork& work);

// Fills loops of paper points on the plane, whose window is the paper (0, 0) to (paperWidth,
// paperHeight): each pixel whose centre lies inside by the even-odd rule, row by row.
void FillOnPlane(Console& console, int32_t paperWidth, int32_t paperHeight,
                 std::span<const Vec2> points, std::span<const size_t> loopEnds, int16_t colour,
                 std::vector<double>& crossings);

}  // namespace mz
