// The drawing as the entity model reads it: each entity of the ENTITIES section (and through
// INSERT and DIMENSION each entity of the blocks they name) turned into shapes in a sink's
// output coordinates: lines, conic arcs, flattened curves, texts, fills, bands and dots, each with
// its pen (colour and line type after BYLAYER and BYBLOCK). Measuring and drawing are two sinks
// of the same walk, so the extents are those of what is drawn. Each entity kind has its reader,
// found by name in one table (scene.cpp), sharing the walk through a SceneContext.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "entity/blocks.hpp"
#include "entity/geometry.hpp"
#include "entity/mline_styles.hpp"
#include "entity/record.hpp"
#include "entity/record_source.hpp"
#include "entity/tables.hpp"
#include "entity/text_record.hpp"

namespace mz {

// Nesting of INSERTs deeper than this is not followed.
inline constexpr int kMaxInsertDepth = 16;
// Block entities that one entity of the ENTITIES section may expand to (INSERTs of INSERTs,
// rows and columns): beyond it, the rest of that entity is left out.
inline constexpr int64_t kMaxExpansion = 4'000'000;

// The layers, blocks and multiline styles of a drawing, read by the data check and kept for the
// job, and how its texts are coded (from its header). The styles stand after the entities: the
// data check measures without them.
struct DrawingModel {
  LayerTable layers;
  BlockStore blocks;
  MlineStyleTable mlineStyles;
  TextCoding coding = TextCoding::kShiftJis;
};

class ShapeSink {
 public:
  virtual ~ShapeSink() = default;
  // The map from world coordinates (plan view) to the sink's output coordinates, and the
  // flattening tolerance there (0: relative to each curve's size).
  virtual const Affine& Output() const = 0;
  virtual double Tolerance() const = 0;
  // Shapes in output coordinates.
  virtual void Line(Vec2 a, Vec2 b, const Pen& pen) = 0;
  // Straight lines from each point to the next (a polyline's run of straight segments).
  virtual void Lines(std::span<const Vec2> points, const Pen& pen) {
    for (size_t i = 0; i + 1 < points.size(); ++i) Line(points[i], points[i + 1], pen);
  }
  virtual void Conic(const ConicArc& arc, const Pen& pen) = 0;
  virtual void Curve(std::span<const Vec2> points, const Pen& pen) = 0;  // a flattened curve
  // A text in its own coordinates, with the map from them to output coordinates.
  virtual void Text(const TextRecord& text, const Affine& toOutput) = 0;
  // Loops of points (loopEnds: the end of each loop), filled by the even-odd rule.
  virtual void Fill(std::span<const Vec2> points, std::span<const size_t> loopEnds,
                    const Pen& pen) = 0;
  // A band across a run of cross sections, left[k] to right[k] (a polyline's wide segments): the
  // quads between consecutive sections filled. freeStart, freeEnd: the band ends at its first or
  // last section (an end of the polyline), rather than meeting another band there or closing on
  // itself. By default each quad is a fill.
  virtual void Band(std::span<const Vec2> left, std::span<const Vec2> right, bool freeStart,
                    bool freeEnd, const Pen& pen);
  virtual void Dot(Vec2 p, const Pen& pen) = 0;
  // The box, in output coordinates, that endless lines (RAY, XLINE) are drawn within: the
  // extents of everything else. Empty (the default) where they are not drawn, as in measuring:
  // they do not change the extents.
  virtual Bounds EndlessBox() const { return {}; }
  // The width of the pen the output is drawn with, in output units: lines closer together than
  // it run into one another, so a hatch pattern as fine as that is filled solid. 0: no pen.
  virtual double PenWidth() const { return 0.0; }
  // Whether the sink takes the lines of a hatch pattern. A sink that does not (the measuring
  // sink: the lines stay within their boundary) takes the boundary as a fill in their place.
  virtual bool TakesPatterns() const { return true; }
};

class SceneContext;

class Scene {
 public:
  Scene(const DrawingModel& model, ShapeSink& sink, double defaultTextHeight,
        int64_t expansionLimit = kMaxExpansion);
  ~Scene();
  // Draws the next entity of the source (with its vertices or attributes); false when the
  // source has none left.
  bool DrawNext(RecordSource& source);
  // Block entities left out at the expansion limit, over the whole walk.
  int64_t LeftOut() const;
  // SHAPEs met that would be drawn (they need their shape font, which is not read).
  int64_t ShapesLeftOut() const;
  // Whether an MLINE was drawn: its style is then wanted from the OBJECTS section.
  bool MlinesMet() const;
  // Hatches whose pattern was cut at kMaxPatternPieces lines and dots, over the whole walk.
  int64_t PatternsCut() const;

 private:
  std::unique_ptr<SceneContext> context_;  // what the readers of the entity kinds share
};

}  // namespace mz
