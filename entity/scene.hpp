// The drawing as the entity model reads it: each entity of the ENTITIES section (and through
// INSERT and DIMENSION each entity of the blocks they name) turned into shapes in a sink's
// output coordinates: lines, conic arcs, flattened curves, texts, fills and dots, each with its
// pen (colour and line type after BYLAYER and BYBLOCK). Measuring and drawing are two sinks of
// the same walk, so the extents are those of what is drawn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entity/blocks.hpp"
#include "entity/geometry.hpp"
#include "entity/record.hpp"
#include "entity/tables.hpp"
#include "entity/text_record.hpp"

namespace mz {

// Nesting of INSERTs deeper than this is not followed.
inline constexpr int kMaxInsertDepth = 16;
// Block entities that one entity of the ENTITIES section may expand to (INSERTs of INSERTs,
// rows and columns): beyond it, the rest of that entity is left out.
inline constexpr int64_t kMaxExpansion = 4'000'000;

// The layers and blocks of a drawing, read by the data check and kept for the job, and how its
// texts are coded (from its header).
struct DrawingModel {
  LayerTable layers;
  BlockStore blocks;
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
  virtual void Dot(Vec2 p, const Pen& pen) = 0;
};

// Records one after the other, with one record given back to be read again.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual bool Next(RecordRef& record) = 0;
  virtual void Unread() = 0;  // the record Next gave last comes again
};

// The records of a section, from the reader.
class SectionSource final : public RecordSource {
 public:
  explicit SectionSource(RecordReader& reader) : reader_(reader) {}
  bool Next(RecordRef& record) override;
  void Unread() override { again_ = true; }

 private:
  RecordReader& reader_;
  EntityRecord record_;
  bool again_ = false;
  bool have_ = false;
};

class Scene {
 public:
  Scene(const DrawingModel& model, ShapeSink& sink, double defaultTextHeight,
        int64_t expansionLimit = kMaxExpansion);
  // Draws the next entity of the source (with its vertices or attributes); false when the
  // source has none left.
  bool DrawNext(RecordSource& source);
  // Block entities left out at the expansion limit, over the whole walk.
  int64_t LeftOut() const { return leftOut_; }

 private:
  struct Frame {
    Affine toWorld;                // this level's coordinates to the world (plan view)
    Pen block;                     // what BYBLOCK stands for
    const Layer* layer = nullptr;  // the layer of the INSERT, for entities on layer "0"
    int depth = 0;
  };
  struct Common;

  void Draw(RecordSource& source, const RecordRef& r, const Frame& frame);
  bool Resolve(const RecordRef& r, const Frame& frame, Common& common) const;
  Affine ToOutput(const Frame& frame) const {
    return frame.depth == 0 ? topOutput_ : sink_.Output().After(frame.toWorld);
  }

  void DrawLine(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawPoint(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawCircle(const RecordRef& r, const Common& c, const Frame& frame, bool arc);
  void DrawEllipse(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawLwPolyline(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawPolyline(RecordSource& source, const RecordRef& r, const Common& c, const Frame& frame);
  void DrawSolid(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawFace(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawText(const RecordRef& r, const Common& c, const Frame& frame, TextKind kind);
  void DrawMText(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawInsert(RecordSource& source, const RecordRef& r, const Common& c, const Frame& frame);
  void DrawDimension(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawLeader(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawHatch(const RecordRef& r, const Common& c, const Frame& frame);
  void DrawSpline(const RecordRef& r, const Common& c, const Frame& frame);

  // The block's entities in the child frame; nothing for a missing block, one being expanded
  // (a block that inserts itself), a frame deeper than kMaxInsertDepth, and nothing further
  // once the expansion limit is reached.
  void Expand(int block, const Frame& child);
  // A chain of vertices with bulges (polylines), mapped to output.
  struct Vertex {
    Vec2 p;
    double bulge = 0.0;
  };
  void DrawChain(std::span<const Vertex> vertices, bool closed, const Affine& m, const Pen& pen);

  const DrawingModel& model_;
  ShapeSink& sink_;
  double defaultTextHeight_;
  Frame top_;
  Affine topOutput_;  // the sink's output map: the top level's coordinates are the world's
  int64_t expansionLimit_;
  int64_t budget_ = 0;
  int64_t leftOut_ = 0;
  std::vector<uint8_t> active_;  // blocks being expanded
  struct PolyVertex {
    Vec2 p;
    double bulge = 0.0;
    int flags = 0;
    int index[4] = {0, 0, 0, 0};
  };
  // Working storage, reused.
  std::vector<PolyVertex> polyVertices_;
  std::vector<Vertex> vertices_;
  std::vector<Vec2> points_;
  std::vector<Vec2> chain_;
  std::vector<Vec2> fill_;
  std::vector<size_t> loopEnds_;
  std::string text_;
};

}  // namespace mz
