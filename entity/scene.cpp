/*
 * Walks entity records and turns the drawable ones into lines, arcs, curves, text and fills on the
 * sink. DrawNext takes one top-level record; Draw has Resolve settle layer, pen and visibility,
 * then picks a method by the entity name. INSERT and dimensions go through Expand, which feeds a
 * stored block's records back into Draw under a child Frame, with nesting limited by depth, a flag
 * per block and a budget of records. POLYLINE and INSERT also take their vertices or attributes
 * from the same source, even when hidden. Scratch vectors such as vertices_ and points_ are shared
 * between the methods.
 */
#include "entity/scene.hpp"

#include <algorithm>
#include <cmath>

namespace mz {

namespace {

constexpr double kRadiansPerDegree = kPi / 180.0;

bool IsContinuous(std::string_view name) { return EqualsNoCase(name, "CONTINUOUS"); }

// The records of a held block.
class BlockSource final : public RecordSource {
 public:
  BlockSource(const BlockStore& store, const BlockDefinition& block)
      : store_(store), next_(block.first), end_(block.end) {}
  bool Next(RecordRef& record) override {
    if (next_ >= end_) return false;
    record = store_.Record(next_++);
    return true;
  }
  // Valid once after a Next that returned true: it steps back so that the same record comes again.
  void Unread() override { --next_; }
  uint32_t Left() const { return end_ - next_; }

 private:
  const BlockStore& store_;
  uint32_t next_, end_;
};

Vec3 Unit(Vec3 v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(n > 0.0) || !std::isfinite(n)) return {0.0, 0.0, 1.0};
  return {v.x / n, v.y / n, v.z / n};
}

// Whether an OCS elevation moves anything in plan view (only a tilted extrusion's does).
bool Tilted(Vec3 n) { return n.x != 0.0 || n.y != 0.0; }

// m after the plan view of an extrusion's OCS (m itself for the usual (0, 0, 1)).
Affine InOcs(const Affine& m, Vec3 extrusion, double elevation = 0.0) {
  // Positive z of any length counts as the usual direction; the elevation then has no effect, as
  // in OcsToPlan.
  if (extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z > 0.0) return m;
  return m.After(OcsToPlan(extrusion, elevation));
}

// Rounds to the nearest whole number, 2.5 to 3; NaN and values of 1e9 or more in size give 0,
// which keeps the cast in range.
int IntOf(double v) {
  if (!(std::fabs(v) < 1e9)) return 0;
  return static_cast<int>(std::lround(v));
}

// A walk over the groups of a record in their order (the HATCH and its boundary paths).
class Cursor {
 public:
  explicit Cursor(const RecordRef& r, size_t at = 0) : r_(r), i_(at) {}
  bool AtEnd() const { return i_ >= r_.Size(); }
  int Code() const { return AtEnd() ? -1 : r_.Code(i_); }
  // The value of the group at the cursor when it has the code (the cursor then moves on).
  bool Take(int code, double& value) {
    // value is left as it was on a miss, so a caller's preset default survives an absent group.
    if (Code() != code) return false;
    value = r_.Number(i_++);
    return true;
  }
  double TakeOr(int code, double fallback) {
    double v = fallback;
    Take(code, v);
    return v;
  }
  void Skip() { ++i_; }
  size_t At() const { return i_; }

 private:
  const RecordRef& r_;
  size_t i_;
};

}  // namespace

// again_ asks for the record read last: it still lies in record_, so it is handed out without
// touching the reader, and a failed read stays failed.
bool SectionSource::Next(RecordRef& record) {
  if (again_) {
    again_ = false;
    if (have_) {
      record = record_.Ref();
      return true;
    }
    return false;
  }
  have_ = reader_.Next(record_);
  if (have_) record = record_.Ref();
  return have_;
}

// What Resolve works out for an entity before its own method runs. pen.lineType may point into the
// record's text, so it must be copied before the source moves on.
struct Scene::Common {
  const Layer* layer = nullptr;
  Pen pen;
  Vec3 extrusion{0.0, 0.0, 1.0};
  bool drawn = false;   // its layer shows and the entity is visible in model space
  bool frozen = false;  // its layer is frozen (an INSERT then shows nothing at all)
  bool hidden = false;  // invisible (group 60), or in paper space (group 67)
};

Scene::Scene(const DrawingModel& model, ShapeSink& sink, double defaultTextHeight,
             int64_t expansionLimit)
    : model_(model),
      sink_(sink),
      defaultTextHeight_(defaultTextHeight),
      expansionLimit_(expansionLimit) {
  active_.assign(static_cast<size_t>(model.blocks.Count()), 0);
  topOutput_ = sink.Output();
}

bool Scene::DrawNext(RecordSource& source) {
  RecordRef r;
  if (!source.Next(r)) return false;
  // Each top-level entity gets the full budget, which its nested blocks then share; one huge
  // INSERT cannot use up the next entity's.
  budget_ = expansionLimit_;
  Draw(source, r, top_);
  return true;
}

// Scans all groups once before the entity's method does, so those methods can ask for the
// extrusion while reading elevations. When a code repeats, the last value wins. Returns drawn.
bool Scene::Resolve(const RecordRef& r, const Frame& frame, Common& c) const {
  std::string_view layerName = "0", lineType;
  bool hasLineType = false, invisible = false, paperSpace = false;
  double colour = 256.0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 8:
        layerName = r.Value(i);
        break;
      case 6:
        lineType = r.Value(i);
        hasLineType = true;
        break;
      case 62:
        colour = r.Number(i);
        break;
      case 60:
        invisible = r.Number(i) == 1.0;
        break;
      case 67:
        paperSpace = r.Number(i) == 1.0;
        break;
      case 210:
        c.extrusion.x = r.Number(i);
        break;
      case 220:
        c.extrusion.y = r.Number(i);
        break;
      case 230:
        c.extrusion.z = r.Number(i);
        break;
      default:
        break;
    }
  }
  // Layer "0" inside a block stands for the layer of the INSERT, passed down in frame.layer; where
  // that is null, "0" is looked up like other names.
  c.layer =
      (frame.layer != nullptr && layerName == "0") ? frame.layer : &model_.layers.Find(layerName);
  // 0 takes the block's colour and 256, the preset, the layer's. Otherwise the sign is dropped and
  // numbers above 255 become 7: -3 gives 3, 300 gives 7.
  const int aci = IntOf(colour);
  if (aci == 0) {
    c.pen.aci = frame.block.aci;
  } else if (aci == 256) {
    c.pen.aci = c.layer->aci;
  } else {
    const int a = std::abs(aci);
    c.pen.aci = static_cast<int16_t>(a >= 1 && a <= 255 ? a : 7);
  }
  if (!hasLineType || EqualsNoCase(lineType, "BYLAYER")) {
    // Continuous is stored as an empty name here, so it has one form in the pen whatever its
    // spelling.
    c.pen.lineType = c.layer->continuous ? std::string_view() : c.layer->lineType;
  } else if (EqualsNoCase(lineType, "BYBLOCK")) {
    c.pen.lineType = frame.block.lineType;
  } else {
    c.pen.lineType = IsContinuous(lineType) ? std::string_view() : lineType;
  }
  c.frozen = c.layer->frozen;
  // The paper space mark counts only at depth 0; inside an expanded block it is ignored.
  c.hidden = invisible || (paperSpace && frame.depth == 0);
  c.drawn = c.layer->Visible() && !c.hidden;
  return c.drawn;
}

void Scene::Draw(RecordSource& source, const RecordRef& r, const Frame& frame) {
  const std::string_view type = r.type;
  Common c;
  // The result is not used to leave early: INSERT and POLYLINE must run even when hidden, to take
  // their attributes or vertices off the source. An ATTRIB left behind would be drawn as an entity
  // of its own.
  Resolve(r, frame, c);
  if (type == "INSERT") {
    DrawInsert(source, r, c, frame);
    return;
  }
  if (type == "POLYLINE") {
    DrawPolyline(source, r, c, frame);
    return;
  }
  // Dimensions pass with their layer off, because the entities of their block may lie on other
  // layers; DrawDimension itself stops on frozen or hidden.
  if (!c.drawn && type != "DIMENSION" && type != "ARC_DIMENSION" &&
      type != "LARGE_RADIAL_DIMENSION") {
    return;
  }
  // The length picks the few names worth comparing; a new entity name has to go under its own
  // length.
  switch (type.size()) {
    case 3:
      if (type == "ARC") DrawCircle(r, c, frame, true);
      break;
    case 4:
      if (type == "LINE") DrawLine(r, c, frame);
      if (type == "TEXT") DrawText(r, c, frame, TextKind::kText);
      break;
    case 5:
      if (type == "POINT") DrawPoint(r, c, frame);
      if (type == "SOLID" || type == "TRACE") DrawSolid(r, c, frame);
      if (type == "MTEXT") DrawMText(r, c, frame);
      if (type == "HATCH") DrawHatch(r, c, frame);
      break;
    case 6:
      if (type == "CIRCLE") DrawCircle(r, c, frame, false);
      if (type == "3DLINE") DrawLine(r, c, frame);
      if (type == "3DFACE") DrawFace(r, c, frame);
      if (type == "ATTRIB") DrawText(r, c, frame, TextKind::kAttribute);
      if (type == "LEADER") DrawLeader(r, c, frame);
      if (type == "SPLINE") DrawSpline(r, c, frame);
      break;
    case 7:
      if (type == "ELLIPSE") DrawEllipse(r, c, frame);
      break;
    case 9:
      if (type == "DIMENSION") DrawDimension(r, c, frame);
      break;
    case 10:
      if (type == "LWPOLYLINE") DrawLwPolyline(r, c, frame);
      break;
    case 13:
      if (type == "ARC_DIMENSION") DrawDimension(r, c, frame);
      break;
    case 22:
      if (type == "LARGE_RADIAL_DIMENSION") DrawDimension(r, c, frame);
      break;
    default:
      break;
  }
}

// The end points are world coordinates: the extrusion is not applied, unlike for circles and
// solids.
void Scene::DrawLine(const RecordRef& r, const Common& c, const Frame& frame) {
  Vec2 a, b;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 10:
        a.x = r.Number(i);
        break;
      case 20:
        a.y = r.Number(i);
        break;
      case 11:
        b.x = r.Number(i);
        break;
      case 21:
        b.y = r.Number(i);
        break;
      default:
        break;
    }
  }
  const Affine m = ToOutput(frame);
  sink_.Line(m.Apply(a), m.Apply(b), c.pen);
}

void Scene::DrawPoint(const RecordRef& r, const Common& c, const Frame& frame) {
  const Vec2 p{r.NumberOf(10), r.NumberOf(20)};
  sink_.Dot(ToOutput(frame).Apply(p), c.pen);
}

void Scene::DrawCircle(const RecordRef& r, const Common& c, const Frame& frame, bool arc) {
  Vec2 centre;
  double z = 0.0, radius = 0.0, start = 0.0, end = 360.0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 10:
        centre.x = r.Number(i);
        break;
      case 20:
        centre.y = r.Number(i);
        break;
      case 30:
        if (Tilted(c.extrusion)) z = r.Number(i);
        break;
      case 40:
        radius = std::fabs(r.Number(i));
        break;
      case 50:
        start = r.Number(i);
        break;
      case 51:
        end = r.Number(i);
        break;
      default:
        break;
    }
  }
  if (!(radius > 0.0)) return;
  ConicArc shape{centre, {radius, 0.0}, {0.0, radius}, 0.0, kTwoPi};
  if (arc) {
    // A missing end angle means 0 for an arc, not the preset 360.
    if (r.Find(51) == r.Size()) end = 0.0;
    // From 350 to 10 degrees the sweep is 20, counted from 350.
    const double sweep = SweepDegrees(start, end);
    if (sweep == 0.0) return;
    shape.start = start * kRadiansPerDegree;
    shape.sweep = sweep * kRadiansPerDegree;
  }
  const Affine m = InOcs(ToOutput(frame), c.extrusion, z);
  sink_.Conic(shape.Mapped(m), c.pen);
}

void Scene::DrawEllipse(const RecordRef& r, const Common& c, const Frame& frame) {
  Vec2 centre, major;
  double ratio = 1.0, start = 0.0, end = kTwoPi;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 10:
        centre.x = r.Number(i);
        break;
      case 20:
        centre.y = r.Number(i);
        break;
      case 11:
        major.x = r.Number(i);
        break;
      case 21:
        major.y = r.Number(i);
        break;
      case 40:
        ratio = r.Number(i);
        break;
      case 41:
        start = r.Number(i);
        break;
      case 42:
        end = r.Number(i);
        break;
      default:
        break;
    }
  }
  const double sweep = SweepRadians(start, end);
  if (sweep == 0.0 || (major.x == 0.0 && major.y == 0.0)) return;
  // Centre and major axis are world coordinates, so only the frame is applied; the extrusion
  // enters through the minor axis, whose direction decides which way the arc runs.
  const ConicArc shape{centre, major, ExtrusionCross(c.extrusion, major) * ratio, start, sweep};
  sink_.Conic(shape.Mapped(ToOutput(frame)), c.pen);
}

void Scene::DrawChain(std::span<const Vertex> v, bool closed, const Affine& m, const Pen& pen) {
  if (v.size() < 2) {
    if (v.size() == 1) sink_.Dot(m.Apply(v[0].p), pen);
    return;
  }
  // Runs of straight segments go to the sink as one chain; a bulge ends the run.
  chain_.clear();
  chain_.push_back(m.Apply(v[0].p));
  // An open chain has one segment fewer than vertices, so its last bulge is not used; a closed one
  // wraps to v[0].
  const size_t segments = closed ? v.size() : v.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Vertex& from = v[i];
    const Vertex& to = v[i + 1 < v.size() ? i + 1 : 0];
    ConicArc arc;
    // The arc is worked out before mapping, because under unequal scales it is no longer circular
    // and the bulge formula would not fit.
    if (BulgeArc(from.p, to.p, from.bulge, arc)) {
      if (chain_.size() >= 2) sink_.Lines(chain_, pen);
      sink_.Conic(arc.Mapped(m), pen);
      chain_.clear();
      chain_.push_back(m.Apply(to.p));
    } else if (from.p.x != to.p.x || from.p.y != to.p.y) {
      chain_.push_back(m.Apply(to.p));
    }
  }
  if (chain_.size() >= 2) sink_.Lines(chain_, pen);
}

void Scene::DrawLwPolyline(const RecordRef& r, const Common& c, const Frame& frame) {
  vertices_.clear();
  double elevation = 0.0;
  int flags = 0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 10:
        // Group 10 opens a vertex; the 20 and 42 that follow belong to it, and ones before the
        // first 10 are dropped.
        vertices_.push_back({{r.Number(i), 0.0}, 0.0});
        break;
      case 20:
        if (!vertices_.empty()) vertices_.back().p.y = r.Number(i);
        break;
      case 42:
        if (!vertices_.empty()) vertices_.back().bulge = r.Number(i);
        break;
      case 38:
        if (Tilted(c.extrusion)) elevation = r.Number(i);
        break;
      case 70:
        flags = IntOf(r.Number(i));
        break;
      default:
        break;
    }
  }
  const Affine m = InOcs(ToOutput(frame), c.extrusion, elevation);
  DrawChain(vertices_, (flags & 1) != 0, m, c.pen);
}

// Reads the POLYLINE's vertices from the source first and draws afterwards, since source.Next may
// overwrite r. The flags choose between a plain chain, a 3D polyline, a polyface mesh and a
// polygon mesh.
void Scene::DrawPolyline(RecordSource& source, const RecordRef& r, const Common& c,
                         const Frame& frame) {
  int flags = 0, meshM = 0, meshN = 0;
  double elevation = 0.0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 70:
        flags = IntOf(r.Number(i));
        break;
      case 71:
        meshM = IntOf(r.Number(i));
        break;
      case 72:
        meshN = IntOf(r.Number(i));
        break;
      case 30:
        if (Tilted(c.extrusion)) elevation = r.Number(i);
        break;
      default:
        break;
    }
  }
  // The pen outlives the POLYLINE's record, which the vertices overwrite.
  const std::string lineType(c.pen.lineType);
  const Pen pen{c.pen.aci, lineType};
  const bool drawn = c.drawn;
  const Vec3 extrusion = c.extrusion;

  // A plain polyline's vertices go straight into the chain; a mesh's are held whole.
  const bool mesh = (flags & (16 | 64)) != 0;
  std::vector<PolyVertex>& read = polyVertices_;
  read.clear();
  vertices_.clear();
  RecordRef v;
  while (source.Next(v)) {
    if (v.type == "SEQEND") break;
    if (v.type != "VERTEX") {
      // Without a SEQEND, the foreign record goes back so that the caller's loop draws it.
      source.Unread();
      break;
    }
    PolyVertex pv;
    for (size_t i = 0; i < v.Size(); ++i) {
      switch (v.Code(i)) {
        case 10:
          pv.p.x = v.Number(i);
          break;
        case 20:
          pv.p.y = v.Number(i);
          break;
        case 42:
          pv.bulge = v.Number(i);
          break;
        case 70:
          pv.flags = IntOf(v.Number(i));
          break;
        case 71:
        case 72:
        case 73:
        case 74:
          if (mesh) pv.index[v.Code(i) - 71] = IntOf(v.Number(i));
          break;
        default:
          break;
      }
    }
    // With flag 8 bulges are dropped: a 3D polyline's segments are straight.
    if (!mesh) {
      // A spline frame's control point is not on the curve.
      if (!(pv.flags & 16)) vertices_.push_back({pv.p, (flags & 8) ? 0.0 : pv.bulge});
      continue;
    }
    read.push_back(pv);
  }
  // Only now, after the vertices have been taken, may a hidden polyline leave.
  if (!drawn) return;

  const Affine world = ToOutput(frame);
  if (flags & 64) {
    // A polyface mesh: the visible edges of its faces.
    std::vector<Vec2> positions;
    for (const PolyVertex& pv : read) {
      // Bits 64 and 128 together mark a position; 128 alone marks a face that names positions by
      // number.
      if ((pv.flags & 192) == 192) positions.push_back(pv.p);
    }
    for (const PolyVertex& pv : read) {
      if ((pv.flags & 192) != 128) continue;
      int corners[4], n = 0;
      for (int k = 0; k < 4; ++k) {
        // Zeros are squeezed out so that a triangle closes on its first corner: 1, 2, 3, 0 gives
        // the edges 1-2, 2-3 and 3-1.
        if (pv.index[k] != 0) corners[n++] = pv.index[k];
      }
      for (int k = 0; k < n; ++k) {
        const int from = corners[k], to = corners[(k + 1) % n];
        const size_t a = static_cast<size_t>(std::abs(from)) - 1;
        const size_t b = static_cast<size_t>(std::abs(to)) - 1;
        // Numbers start at 1, and a negative one hides the edge that starts there: -2 then 3 draws
        // nothing between them. A number beyond the positions is skipped.
        if (from < 0 || a >= positions.size() || b >= positions.size() || a == b) continue;
        sink_.Line(world.Apply(positions[a]), world.Apply(positions[b]), pen);
      }
    }
    return;
  }
  if (flags & 16) {
    // A polygon mesh of M rows of N vertices: its rows and its columns.
    std::vector<Vec2> grid;
    for (const PolyVertex& pv : read) grid.push_back(pv.p);
    const size_t m = static_cast<size_t>(std::max(meshM, 0));
    const size_t n = static_cast<size_t>(std::max(meshN, 0));
    // Fewer vertices than M times N draw nothing, since the chains below index up to m * n - 1.
    if (m == 0 || n == 0 || grid.size() < m * n) return;
    // grid is already copied, so vertices_ can be reused as scratch. With M = 2 and N = 3 the rows
    // start at 0 and 3 in steps of 1, and the columns at 0, 1 and 2 in steps of 3.
    const auto chain = [&](size_t first, size_t step, size_t count, bool closed) {
      vertices_.clear();
      for (size_t k = 0; k < count; ++k) vertices_.push_back({grid[first + k * step], 0.0});
      DrawChain(vertices_, closed && count > 2, world, pen);
    };
    // Bit 32 closes the rows and bit 1 the columns.
    for (size_t i = 0; i < m; ++i) chain(i * n, 1, n, (flags & 32) != 0);
    for (size_t j = 0; j < n; ++j) chain(j, n, m, (flags & 1) != 0);
    return;
  }
  // A 3D polyline holds world coordinates, so the extrusion is left out.
  const Affine m = (flags & 8) ? world : InOcs(world, extrusion, elevation);
  DrawChain(vertices_, (flags & 1) != 0, m, pen);
}

void Scene::DrawSolid(const RecordRef& r, const Common& c, const Frame& frame) {
  Vec2 corner[4];
  bool hasFourth = false;
  double z = 0.0;
  for (size_t i = 0; i < r.Size(); ++i) {
    const int code = r.Code(i);
    if (code >= 10 && code <= 13) corner[code - 10].x = r.Number(i);
    if (code >= 20 && code <= 23) corner[code - 20].y = r.Number(i);
    if (code == 13) hasFourth = true;
    if (code == 30 && Tilted(c.extrusion)) z = r.Number(i);
  }
  // A missing fourth corner repeats the third, which makes the shape a triangle below.
  if (!hasFourth) corner[3] = corner[2];
  const Affine m = InOcs(ToOutput(frame), c.extrusion, z);
  // The format's corner order: 1, 2, 4, 3.
  Vec2 p[4] = {m.Apply(corner[0]), m.Apply(corner[1]), m.Apply(corner[3]), m.Apply(corner[2])};
  const bool triangle = corner[2].x == corner[3].x && corner[2].y == corner[3].y;
  const size_t n = triangle ? 3 : 4;
  if (triangle) p[2] = p[3];
  for (size_t k = 0; k < n; ++k) sink_.Line(p[k], p[(k + 1) % n], c.pen);
  const size_t ends[1] = {n};
  sink_.Fill(std::span<const Vec2>(p, n), ends, c.pen);
}

void Scene::DrawFace(const RecordRef& r, const Common& c, const Frame& frame) {
  Vec2 corner[4];
  bool hasFourth = false;
  int flags = 0;
  for (size_t i = 0; i < r.Size(); ++i) {
    const int code = r.Code(i);
    if (code >= 10 && code <= 13) corner[code - 10].x = r.Number(i);
    if (code >= 20 && code <= 23) corner[code - 20].y = r.Number(i);
    if (code == 13) hasFourth = true;
    if (code == 70) flags = IntOf(r.Number(i));
  }
  if (!hasFourth) corner[3] = corner[2];
  const Affine m = ToOutput(frame);
  for (int k = 0; k < 4; ++k) {
    // Bit k hides the edge from corner k to the next: flags 5 hide the first and third.
    if (flags & (1 << k)) continue;  // an invisible edge
    const Vec2 a = corner[k], b = corner[(k + 1) % 4];
    if (a.x == b.x && a.y == b.y) continue;
    sink_.Line(m.Apply(a), m.Apply(b), c.pen);
  }
}

void Scene::DrawText(const RecordRef& r, const Common& c, const Frame& frame, TextKind kind) {
  TextRecord t;
  t.kind = kind;
  t.coding = model_.coding;
  t.pen = c.pen;
  double z = 0.0;
  int flags = 0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 1:
        t.text = r.Value(i);
        break;
      case 7:
        t.style = r.Value(i);
        break;
      case 10:
        t.insert.x = r.Number(i);
        break;
      case 20:
        t.insert.y = r.Number(i);
        break;
      case 30:
        if (Tilted(c.extrusion)) z = r.Number(i);
        break;
      case 11:
        t.align.x = r.Number(i);
        t.hasAlign = true;
        break;
      case 21:
        t.align.y = r.Number(i);
        break;
      case 40:
        t.height = r.Number(i);
        break;
      case 41:
        t.widthFactor = r.Number(i);
        break;
      case 50:
        t.rotation = r.Number(i);
        break;
      case 51:
        t.oblique = r.Number(i);
        break;
      case 70:
        flags = IntOf(r.Number(i));
        break;
      case 71:
        t.generation = IntOf(r.Number(i));
        break;
      case 72:
        t.horizontal = IntOf(r.Number(i));
        break;
      case 73:
        // TEXT has its vertical alignment in group 73 and ATTRIB in 74, so the kind decides which
        // one is heard.
        if (kind == TextKind::kText) t.vertical = IntOf(r.Number(i));
        break;
      case 74:
        if (kind == TextKind::kAttribute) t.vertical = IntOf(r.Number(i));
        break;
      default:
        break;
    }
  }
  if (kind == TextKind::kAttribute && (flags & 1)) return;  // an invisible attribute
  sink_.Text(t, InOcs(ToOutput(frame), c.extrusion, z));
}

// Unlike TEXT, an MTEXT gives its insertion point and direction in world coordinates. They are
// brought into the extrusion's system here, so the sink gets both kinds of text in the same form.
void Scene::DrawMText(const RecordRef& r, const Common& c, const Frame& frame) {
  TextRecord t;
  t.kind = TextKind::kMText;
  t.coding = model_.coding;
  t.pen = c.pen;
  Vec3 insert, direction;
  bool hasDirection = false;
  text_.clear();
  std::string_view last;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 1:
        last = r.Value(i);
        break;
      case 3:
        text_.append(r.Value(i));
        break;
      case 7:
        t.style = r.Value(i);
        break;
      case 10:
        insert.x = r.Number(i);
        break;
      case 20:
        insert.y = r.Number(i);
        break;
      case 30:
        insert.z = r.Number(i);
        break;
      case 11:
        direction.x = r.Number(i);
        hasDirection = true;
        break;
      case 21:
        direction.y = r.Number(i);
        break;
      case 31:
        direction.z = r.Number(i);
        break;
      case 40:
        t.height = r.Number(i);
        break;
      case 41:
        t.boxWidth = r.Number(i);
        break;
      case 44:
        t.lineSpacing = r.Number(i);
        break;
      case 50:
        t.rotation = r.Number(i);
        break;
      case 71:
        t.attachment = IntOf(r.Number(i));
        break;
      default:
        break;
    }
  }
  // The pieces of group 3 come first and group 1 closes the text, whatever their order in the
  // record.
  text_.append(last);
  t.text = text_;
  t.direction = {direction.x, direction.y};
  const Vec3 n = Unit(c.extrusion);
  if (hasDirection) {
    const Vec2 d = PlanToOcs(n, direction);
    // A direction overrides the angle of group 50; under the usual extrusion (0, 1) gives 90
    // degrees. A zero direction leaves the angle.
    if (d.x != 0.0 || d.y != 0.0) t.rotation = std::atan2(d.y, d.x) / kRadiansPerDegree;
  }
  t.insert = PlanToOcs(n, insert);
  // The distance along n is the part PlanToOcs drops; with it the map below leads back to the
  // original plan position.
  const double elevation = insert.x * n.x + insert.y * n.y + insert.z * n.z;
  sink_.Text(t, InOcs(ToOutput(frame), n, elevation));
}

// Draws a block's records under the child frame. Nesting beyond the depth limit and a negative
// block number are passed over.
void Scene::Expand(int block, const Frame& child) {
  if (block < 0 || child.depth > kMaxInsertDepth) return;
  uint8_t& active = active_[static_cast<size_t>(block)];
  // The flag is set only while the block is being drawn, so it also stops longer rings such as A
  // in B in A, while a block may still appear many times side by side.
  if (active) return;  // a block that inserts itself
  active = 1;
  BlockSource source(model_.blocks, model_.blocks.At(block));
  RecordRef r;
  while (source.Next(r)) {
    if (budget_ <= 0) {
      // The record in hand was taken but not drawn, hence the 1 on top of those left.
      leftOut_ += 1 + source.Left();
      break;
    }
    --budget_;
    Draw(source, r, child);
  }
  active = 0;
}

void Scene::DrawInsert(RecordSource& source, const RecordRef& r, const Common& c,
                       const Frame& frame) {
  Vec2 at;
  double z = 0.0, sx = 1.0, sy = 1.0, rotation = 0.0, columnSpacing = 0.0, rowSpacing = 0.0;
  int columns = 1, rows = 1;
  std::string_view name;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 2:
        name = r.Value(i);
        break;
      case 10:
        at.x = r.Number(i);
        break;
      case 20:
        at.y = r.Number(i);
        break;
      case 30:
        if (Tilted(c.extrusion)) z = r.Number(i);
        break;
      case 41:
        sx = r.Number(i);
        break;
      case 42:
        sy = r.Number(i);
        break;
      case 50:
        rotation = r.Number(i);
        break;
      case 70:
        columns = std::max(1, IntOf(r.Number(i)));
        break;
      case 71:
        rows = std::max(1, IntOf(r.Number(i)));
        break;
      case 44:
        columnSpacing = r.Number(i);
        break;
      case 45:
        rowSpacing = r.Number(i);
        break;
      default:
        break;
    }
  }
  const int block = model_.blocks.Find(name);
  // The pen outlives the INSERT's record, which the attributes overwrite.
  const std::string lineType(c.pen.lineType);
  Frame child;
  child.block = {c.pen.aci, lineType};
  child.layer = c.layer;
  child.depth = frame.depth + 1;
  // A frozen layer hides the whole INSERT; an off layer only what inherits it (layer "0").
  const bool shown = !c.frozen && !c.hidden;
  if (shown && block >= 0) {
    const Vec2 base = model_.blocks.At(block).base;
    // Read from the last factor back: a block point is moved by -base, scaled, shifted to its
    // cell, rotated, put at the insertion point and mapped out. With base (1, 0), sx = 2, column
    // offset 5, rotation 90 and insertion point (10, 0), the point (2, 0) goes to (1, 0), (2, 0),
    // (7, 0), (0, 7) and (10, 7).
    const Affine place = InOcs(frame.toWorld, c.extrusion, z)
                             .After(Affine::Translation(at.x, at.y))
                             .After(Affine::Rotation(rotation * kRadiansPerDegree));
    const Affine shape = Affine::Scaling(sx, sy).After(Affine::Translation(-base.x, -base.y));
    const BlockDefinition& def = model_.blocks.At(block);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        // At row 1, column 2 of 3 rows by 4 columns, (3 - 1) * 4 - 2 = 6 cells remain; the count
        // is made in 64 bits because large arrays exceed an int. Setting row ends the outer loop.
        if (budget_ <= 0) {
          // The cells left out, each a copy of the block.
          leftOut_ += (int64_t{rows - row} * columns - column) * (def.end - def.first);
          row = rows;
          break;
        }
        child.toWorld =
            place.After(Affine::Translation(column * columnSpacing, row * rowSpacing)).After(shape);
        Expand(block, child);
      }
    }
  }
  // Its attributes, up to SEQEND: placed where they stand, BYBLOCK the INSERT's pen.
  Frame owner = frame;
  owner.block = child.block;
  RecordRef a;
  while (source.Next(a)) {
    if (a.type == "SEQEND") break;
    if (a.type != "ATTRIB") {
      source.Unread();
      break;
    }
    if (!shown) continue;
    Common ac;
    if (Resolve(a, owner, ac)) DrawText(a, ac, owner, TextKind::kAttribute);
  }
}

// A dimension is drawn from the block named in group 2; no insertion point or scale is applied,
// only the extrusion and the frame. c.pen can be passed without copying its line type because the
// source is not advanced here.
void Scene::DrawDimension(const RecordRef& r, const Common& c, const Frame& frame) {
  if (c.frozen || c.hidden) return;
  Frame child;
  child.toWorld = InOcs(frame.toWorld, c.extrusion);
  child.block = c.pen;
  child.layer = c.layer;
  child.depth = frame.depth + 1;
  Expand(model_.blocks.Find(r.ValueOf(2)), child);
}

void Scene::DrawLeader(const RecordRef& r, const Common& c, const Frame& frame) {
  vertices_.clear();
  bool arrow = true;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 10:
        vertices_.push_back({{r.Number(i), 0.0}, 0.0});
        break;
      case 20:
        if (!vertices_.empty()) vertices_.back().p.y = r.Number(i);
        break;
      case 71:
        arrow = r.Number(i) != 0.0;
        break;
      default:
        break;
    }
  }
  const Affine m = ToOutput(frame);
  DrawChain(vertices_, false, m, c.pen);
  if (!arrow || vertices_.size() < 2) return;
  // The arrow head: a triangle at the first vertex, pointing along the first segment.
  const Vec2 tip = vertices_[0].p, next = vertices_[1].p;
  const double length = Length(next - tip);
  if (!(length > 0.0)) return;
  // The head is at most half the first segment: height 2.5 and a segment of 4 give 2. Without a
  // default height it is a quarter of the segment.
  const double size =
      defaultTextHeight_ > 0.0 ? std::min(defaultTextHeight_, length / 2) : length / 4;
  const Vec2 along = (next - tip) * (1.0 / length);
  const Vec2 across{-along.y * size / 6, along.x * size / 6};
  const Vec2 base = tip + along * size;
  Vec2 p[3] = {m.Apply(tip), m.Apply(base + across), m.Apply(base - across)};
  for (int k = 0; k < 3; ++k) sink_.Line(p[k], p[(k + 1) % 3], c.pen);
  const size_t ends[1] = {3};
  sink_.Fill(std::span<const Vec2>(p, 3), ends, c.pen);
}

void Scene::DrawSpline(const RecordRef& r, const Common& c, const Frame& frame) {
  SplineCurve curve;
  std::vector<Vec2> fit;
  Vec2 startTangent, endTangent;
  int flags = 0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 70:
        flags = IntOf(r.Number(i));
        break;
      case 71:
        curve.degree = IntOf(r.Number(i));
        break;
      case 40:
        curve.knots.push_back(r.Number(i));
        break;
      case 41:
        curve.weights.push_back(r.Number(i));
        break;
      case 10:
        curve.points.push_back({r.Number(i), 0.0});
        break;
      case 20:
        if (!curve.points.empty()) curve.points.back().y = r.Number(i);
        break;
      case 11:
        fit.push_back({r.Number(i), 0.0});
        break;
      case 21:
        if (!fit.empty()) fit.back().y = r.Number(i);
        break;
      case 12:
        startTangent.x = r.Number(i);
        break;
      case 22:
        startTangent.y = r.Number(i);
        break;
      case 13:
        endTangent.x = r.Number(i);
        break;
      case 23:
        endTangent.y = r.Number(i);
        break;
      default:
        break;
    }
  }
  const Affine m = ToOutput(frame);
  if (curve.points.size() >= 2) {
    // Mapping the control points first gives the same curve as mapping the result, and lets the
    // sink's tolerance apply to mapped coordinates.
    for (Vec2& p : curve.points) p = m.Apply(p);
    if (!NormaliseSpline(curve)) return;
    FlattenSpline(curve, sink_.Tolerance(), points_);
  } else if (fit.size() >= 2) {
    // A closed spline through fit points gets its first point again at the end unless it already
    // ends there.
    if ((flags & 1) && (fit.front().x != fit.back().x || fit.front().y != fit.back().y)) {
      fit.push_back(fit.front());
    }
    for (Vec2& p : fit) p = m.Apply(p);
    // Tangents are directions, so the offset of the map must not be added.
    FlattenFitPoints(fit, m.ApplyLinear(startTangent), m.ApplyLinear(endTangent), sink_.Tolerance(),
                     points_);
  } else {
    return;
  }
  sink_.Curve(points_, c.pen);
}

// Walks the groups in order with a cursor, because the same codes return for each path and edge.
// The boundary is drawn as lines and curves on the way, and its points gather in fill_, with
// loopEnds_ marking where each loop stops.
void Scene::DrawHatch(const RecordRef& r, const Common& c, const Frame& frame) {
  // The elevation point (the first 10/20/30) and the groups up to the number of paths.
  Cursor at(r);
  double z = 0.0, solid = 0.0, paths = 0.0;
  while (!at.AtEnd() && at.Code() != 91) {
    if (at.Code() == 30 && Tilted(c.extrusion)) z = r.Number(at.At());
    if (at.Code() == 70) solid = r.Number(at.At());
    at.Skip();
  }
  at.Take(91, paths);
  const Affine m = InOcs(ToOutput(frame), c.extrusion, z);
  const double tolerance = sink_.Tolerance();
  fill_.clear();
  loopEnds_.clear();
  const auto addConicToFill = [&](const ConicArc& arc, bool reverse) {
    FlattenConic(arc, tolerance, 16, points_);
    if (reverse) std::reverse(points_.begin(), points_.end());
    fill_.insert(fill_.end(), points_.begin(), points_.end());
  };
  for (int path = 0; path < IntOf(paths); ++path) {
    while (!at.AtEnd() && at.Code() != 92 && at.Code() != 75 && at.Code() != 76) at.Skip();
    double type = 0.0;
    // A stop at 75 or 76, or at the end, means that fewer paths exist than announced.
    if (!at.Take(92, type)) break;
    const size_t loopStart = fill_.size();
    if (IntOf(type) & 2) {
      // A polyline path.
      const bool bulges = at.TakeOr(72, 0.0) != 0.0;
      const bool closed = at.TakeOr(73, 1.0) != 0.0;
      const int count = IntOf(at.TakeOr(93, 0.0));
      vertices_.clear();
      for (int k = 0; k < count && !at.AtEnd(); ++k) {
        Vertex v;
        if (!at.Take(10, v.p.x)) break;
        at.Take(20, v.p.y);
        if (bulges) at.Take(42, v.bulge);
        vertices_.push_back(v);
      }
      DrawChain(vertices_, closed, m, c.pen);
      // The fill closes the loop even when the outline is open, so the last vertex pairs with the
      // first.
      for (size_t k = 0; k < vertices_.size(); ++k) {
        const Vertex& v = vertices_[k];
        const Vertex& w = vertices_[(k + 1) % vertices_.size()];
        ConicArc arc;
        if (BulgeArc(v.p, w.p, v.bulge, arc)) {
          // BulgeArc returns the arc from w to v when the bulge is negative; reversing restores
          // the path's order.
          addConicToFill(arc.Mapped(m), v.bulge < 0.0);
        } else {
          fill_.push_back(m.Apply(v.p));
        }
      }
    } else {
      const int edges = IntOf(at.TakeOr(93, 0.0));
      for (int e = 0; e < edges && !at.AtEnd(); ++e) {
        double edgeType = 0.0;
        if (!at.Take(72, edgeType)) break;
        const int kind = IntOf(edgeType);
        if (kind == 1) {
          Vec2 a, b;
          at.Take(10, a.x);
          at.Take(20, a.y);
          at.Take(11, b.x);
          at.Take(21, b.y);
          sink_.Line(m.Apply(a), m.Apply(b), c.pen);
          fill_.push_back(m.Apply(a));
          fill_.push_back(m.Apply(b));
        } else if (kind == 2 || kind == 3) {
          Vec2 centre, major{1.0, 0.0};
          double radiusOrRatio = 0.0, start = 0.0, end = 360.0, ccw = 1.0;
          at.Take(10, centre.x);
          at.Take(20, centre.y);
          if (kind == 3) {
            at.Take(11, major.x);
            at.Take(21, major.y);
          }
          at.Take(40, radiusOrRatio);
          at.Take(50, start);
          at.Take(51, end);
          at.Take(73, ccw);
          // Clockwise edges keep their angles as complements: the counter-clockwise arc
          // from 360 - end to 360 - start.
          if (ccw == 0.0) {
            // With the flag at 0, edge angles 0 to 90 become 270 to 360.
            const double s = start;
            start = 360.0 - end;
            end = 360.0 - s;
          }
          double sweep = SweepDegrees(start, end);
          if (sweep == 0.0) continue;
          ConicArc arc;
          if (kind == 2) {
            arc = {centre,
                   {radiusOrRatio, 0.0},
                   {0.0, radiusOrRatio},
                   start * kRadiansPerDegree,
                   sweep * kRadiansPerDegree};
          } else {
            // Ellipse edges give angles; the parameter of angle a is atan2(sin a / ratio,
            // cos a).
            const double ratio = radiusOrRatio != 0.0 ? radiusOrRatio : 1.0;
            // At ratio 0.5 the angle 45 becomes atan2(1.414, 0.707), about 63.4 degrees.
            const auto param = [&](double degrees) {
              const double a = degrees * kRadiansPerDegree;
              return std::atan2(std::sin(a) / ratio, std::cos(a));
            };
            const double t0 = param(start), t1 = param(end);
            // A full sweep gives parameters that can coincide, which SweepRadians would take for
            // 0, so it is set apart.
            double span = sweep >= 360.0 ? kTwoPi : SweepRadians(t0, t1);
            arc = {centre, major, Vec2{-major.y, major.x} * ratio, t0, span};
          }
          const ConicArc mapped = arc.Mapped(m);
          sink_.Conic(mapped, c.pen);
          // The points were made counter-clockwise; a clockwise edge needs them back in its own
          // order to join its neighbours.
          addConicToFill(mapped, ccw == 0.0);
        } else if (kind == 4) {
          SplineCurve curve;
          double rational = 0.0, degree = 3.0, knots = 0.0, controls = 0.0;
          at.Take(94, degree);
          at.Take(73, rational);
          at.TakeOr(74, 0.0);
          at.Take(95, knots);
          at.Take(96, controls);
          curve.degree = IntOf(degree);
          for (int k = 0; k < IntOf(knots); ++k) {
            double v = 0.0;
            if (!at.Take(40, v)) break;
            curve.knots.push_back(v);
          }
          for (int k = 0; k < IntOf(controls); ++k) {
            Vec2 p;
            if (!at.Take(10, p.x)) break;
            at.Take(20, p.y);
            double w = 1.0;
            if (at.Take(42, w)) curve.weights.push_back(w);
            curve.points.push_back(m.Apply(p));
          }
          if (at.Code() == 97) {
            // Fit points (read and not needed: the control points define the curve).
            double fitCount = 0.0;
            at.Take(97, fitCount);
            // The number alone is not relied on: the next group must be an 11 as well, so a 97
            // that counts something else skips no further groups in this loop.
            for (int k = 0; k < IntOf(fitCount) && at.Code() == 11; ++k) {
              at.Skip();
              if (at.Code() == 21) at.Skip();
            }
            for (int code : {12, 22, 13, 23}) {
              if (at.Code() == code) at.Skip();
            }
          }
          if (NormaliseSpline(curve)) {
            FlattenSpline(curve, tolerance, points_);
            sink_.Curve(points_, c.pen);
            fill_.insert(fill_.end(), points_.begin(), points_.end());
          }
        } else {
          // The groups of an unknown edge kind have no known length, so the rest of the path is
          // given up and the outer loop seeks the next 92.
          break;
        }
      }
    }
    // Ends are positions in the whole of fill_: loops of 4 and 3 points give 4 and 7. A path
    // without points adds no loop.
    if (fill_.size() > loopStart) loopEnds_.push_back(fill_.size());
  }
  // Only a solid hatch is filled; for a pattern the boundary lines are all that is drawn.
  if (solid == 1.0 && !loopEnds_.empty()) sink_.Fill(fill_, loopEnds_, c.pen);
}

}  // namespace mz
