// What the readers of the entity kinds are handed: an entity (its record, the look its common
// groups resolve to, the frame it stands in, the records after it) and the context through
// which they reach the walk: layers and blocks, the output map, the sink, the block stack.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "entity/hatch_pattern.hpp"
#include "entity/scan_lines.hpp"
#include "entity/scene.hpp"

namespace mz {

inline constexpr double kRadiansPerDegree = kPi / 180.0;

// Where an entity stands: in the section (depth 0) or in a block of an INSERT or a DIMENSION.
struct Frame {
  Affine toWorld;                // this level's coordinates to the world (plan view)
  Pen block;                     // what BYBLOCK stands for
  const Layer* layer = nullptr;  // the layer of the INSERT, for entities on layer "0"
  int depth = 0;
};

// An entity's common groups (layer, line type, colour, visibility, space, extrusion) resolved in
// its frame.
struct Look {
  const Layer* layer = nullptr;
  Pen pen;
  Vec3 extrusion{0.0, 0.0, 1.0};
  bool drawn = false;   // its layer shows and the entity is visible in model space
  bool frozen = false;  // its layer is frozen (an INSERT then shows nothing at all)
  bool hidden = false;  // invisible (group 60), or in paper space (group 67)
};

// An entity as its reader gets it. The source gives the records after it: a reader that owns
// records (vertices, attributes) takes them up to their SEQEND and gives any other back.
struct Entity {
  const RecordRef& record;
  const Look& look;
  const Frame& frame;
  RecordSource& source;
};

// A vertex with the bulge of the segment that leaves it (polylines, leaders, hatch paths), and
// that segment's width at its start and its end (polylines).
struct Vertex {
  Vec2 p;
  double bulge = 0.0;
  double startWidth = 0.0, endWidth = 0.0;
};

// A POLYLINE's VERTEX as read: a mesh's vertices are held whole before they are drawn.
struct PolyVertex {
  Vec2 p;
  double bulge = 0.0;
  double startWidth = 0.0, endWidth = 0.0;
  int flags = 0;
  int index[4] = {0, 0, 0, 0};  // groups 71 to 74: a polyface's corners
};

// Storage the readers keep from entity to entity (no reader uses it across a block's walk).
struct ReaderWork {
  std::vector<PolyVertex> polyVertices;
  std::vector<Vertex> vertices;
  std::vector<Vec2> points;
  std::vector<Vec2> chain;
  std::vector<Vec2> fill;
  std::vector<size_t> loopEnds;
  std::vector<double> values;
  std::vector<Vec2> left, right;  // a band's cross sections
  std::vector<double> fractions;  // where along an arc they stand
  // A hatch's loops as its style selects them, its pattern, and the scan of its lines.
  std::vector<int> loopFlags;
  std::vector<Vec2> selected;
  std::vector<size_t> selectedEnds;
  std::vector<PatternFamily> families;
  LineScanner scanner;
  std::vector<Crossing> spans;
  std::string text;
};

class SceneContext {
 public:
  SceneContext(const DrawingModel& model, ShapeSink& sink, double defaultTextHeight,
               int64_t expansionLimit);

  const DrawingModel& Model() const { return model_; }
  ShapeSink& Sink() const { return sink_; }
  double DefaultTextHeight() const { return defaultTextHeight_; }
  ReaderWork& Work() { return work_; }

  // The map from the frame's coordinates to the sink's output.
  Affine ToOutput(const Frame& frame) const {
    return frame.depth == 0 ? topOutput_ : sink_.Output().After(frame.toWorld);
  }
  // The record's look in the frame; true when it is drawn.
  bool Resolve(const RecordRef& r, const Frame& frame, Look& look) const;

  // One entity of the section, with a fresh expansion budget.
  void DrawTop(RecordSource& source, const RecordRef& r) {
    budget_ = expansionLimit_;
    Draw(source, r, top_);
  }
  // The record in the frame, by the reader its name has in the table (none: nothing drawn).
  void Draw(RecordSource& source, const RecordRef& r, const Frame& frame);
  // The block's entities in the child frame; nothing for a missing block, one being expanded
  // (a block that inserts itself), a frame deeper than kMaxInsertDepth, and nothing further
  // once the expansion budget is spent.
  void Expand(int block, const Frame& child);
  // The budget of block entities the current entity of the section may still expand to, and
  // the count of those left out when it is spent.
  bool BudgetSpent() const { return budget_ <= 0; }
  void LeaveOut(int64_t entities) { leftOut_ += entities; }
  int64_t LeftOut() const { return leftOut_; }
  // Kinds met that the page leaves out or that want more of the drawing.
  void CountShape() { ++shapes_; }
  int64_t ShapesLeftOut() const { return shapes_; }
  void MeetMline() { mlinesMet_ = true; }
  bool MlinesMet() const { return mlinesMet_; }
  // A hatch whose pattern was cut short.
  void CutPattern() { ++patternsCut_; }
  int64_t PatternsCut() const { return patternsCut_; }

 private:
  const DrawingModel& model_;
  ShapeSink& sink_;
  double defaultTextHeight_;
  Frame top_;
  Affine topOutput_;  // the sink's output map: the top level's coordinates are the world's
  int64_t expansionLimit_;
  int64_t budget_ = 0;
  int64_t leftOut_ = 0;
  int64_t shapes_ = 0;
  bool mlinesMet_ = false;
  int64_t patternsCut_ = 0;
  std::vector<uint8_t> active_;  // blocks being expanded
  ReaderWork work_;
};

// The reader of an entity kind: draws the entity into the context's sink.
using EntityReader = void (*)(SceneContext& scene, const Entity& entity);

// Helpers of the readers.

// A number as an integer (flags, counts); 0 beyond 1e9 in magnitude or not a number.
inline int IntOf(double v) {
  if (!(std::fabs(v) < 1e9)) return 0;
  return static_cast<int>(std::lround(v));
}

// Whether an OCS elevation moves anything in plan view (only a tilted extrusion's does).
inline bool Tilted(Vec3 n) { return n.x != 0.0 || n.y != 0.0; }

// m after the plan view of an extrusion's OCS (m itself for the usual (0, 0, 1)).
inline Affine InOcs(const Affine& m, Vec3 extrusion, double elevation = 0.0) {
  if (extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z > 0.0) return m;
  return m.After(OcsToPlan(extrusion, elevation));
}

}  // namespace mz
