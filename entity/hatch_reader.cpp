#include "entity/hatch_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

namespace mz {

namespace {

// A walk over the groups of a record in their order (the HATCH and its boundary paths).
class Cursor {
 public:
  explicit Cursor(const RecordRef& r, size_t at = 0) : r_(r), i_(at) {}
  bool AtEnd() const { return i_ >= r_.Size(); }
  int Code() const { return AtEnd() ? -1 : r_.Code(i_); }
  // The value of the group at the cursor when it has the code (the cursor then moves on).
  bool Take(int code, double& value) {
    if (Code() != code) return false;
    value = r_.Number(i_++);
    return true;
  }
  double TakeOr(int code, double fallback) {
    double v = fallback;
    Take(code, v);
    return v;
  }
  // The point of groups xCode and xCode + 10, each taken when it stands at the cursor.
  Vec2 TakePoint(int xCode, Vec2 fallback = {}) {
    Take(xCode, fallback.x);
    Take(xCode + 10, fallback.y);
    return fallback;
  }
  void Skip() { ++i_; }
  size_t At() const { return i_; }

 private:
  const RecordRef& r_;
  size_t i_;
};

// A boundary path being read: the cursor at its groups, the map to output, and the points of its
// loop (output coordinates, the edges in order, curves within the tolerance; 0: relative to each
// curve's size).
struct Path {
  SceneContext& scene;
  Cursor& at;
  const Affine& m;
  double tolerance;
  std::vector<Vec2>& fill;
};

// The arc (in output coordinates) into the loop, reversed for a clockwise edge.
void AddConicToFill(Path& path, const ConicArc& arc, bool reverse) {
  std::vector<Vec2>& points = path.scene.Work().points;
  const double tolerance =
      path.tolerance > 0.0 ? path.tolerance : 1e-4 * std::max(Length(arc.u), Length(arc.v));
  FlattenConic(arc, tolerance, 16, points);
  if (reverse) std::reverse(points.begin(), points.end());
  path.fill.insert(path.fill.end(), points.begin(), points.end());
}

// The readers of the edges, one per edge type (group 72): each reads its groups at the cursor
// and adds the edge to the loop.

void ReadLineEdge(Path& path) {
  const Vec2 a = path.at.TakePoint(10), b = path.at.TakePoint(11);
  path.fill.push_back(path.m.Apply(a));
  path.fill.push_back(path.m.Apply(b));
}

// The angles of an arc edge (groups 50, 51, 73) in degrees, counter-clockwise: a clockwise
// edge keeps its angles as complements, so its arc runs from 360 - end to 360 - start.
struct EdgeAngles {
  double start = 0.0, end = 360.0, sweep = 0.0;
  bool clockwise = false;
};
EdgeAngles TakeEdgeAngles(Cursor& at) {
  EdgeAngles a;
  at.Take(50, a.start);
  at.Take(51, a.end);
  a.clockwise = at.TakeOr(73, 1.0) == 0.0;
  if (a.clockwise) {
    const double s = a.start;
    a.start = 360.0 - a.end;
    a.end = 360.0 - s;
  }
  a.sweep = SweepDegrees(a.start, a.end);
  return a;
}

void ReadCircularArcEdge(Path& path) {
  const Vec2 centre = path.at.TakePoint(10);
  const double radius = path.at.TakeOr(40, 0.0);
  const EdgeAngles a = TakeEdgeAngles(path.at);
  if (a.sweep == 0.0) return;
  const ConicArc arc{centre,
                     {radius, 0.0},
                     {0.0, radius},
                     a.start * kRadiansPerDegree,
                     a.sweep * kRadiansPerDegree};
  AddConicToFill(path, arc.Mapped(path.m), a.clockwise);
}

void ReadEllipticArcEdge(Path& path) {
  const Vec2 centre = path.at.TakePoint(10);
  const Vec2 major = path.at.TakePoint(11, {1.0, 0.0});
  const double given = path.at.TakeOr(40, 0.0);
  const EdgeAngles a = TakeEdgeAngles(path.at);
  if (a.sweep == 0.0) return;
  // Ellipse edges give angles; the parameter of angle a is atan2(sin a / ratio, cos a).
  const double ratio = given != 0.0 ? given : 1.0;
  const auto param = [&](double degrees) {
    const double radians = degrees * kRadiansPerDegree;
    return std::atan2(std::sin(radians) / ratio, std::cos(radians));
  };
  const double t0 = param(a.start), t1 = param(a.end);
  const double span = a.sweep >= 360.0 ? kTwoPi : SweepRadians(t0, t1);
  const ConicArc arc{centre, major, Vec2{-major.y, major.x} * ratio, t0, span};
  AddConicToFill(path, arc.Mapped(path.m), a.clockwise);
}

void ReadSplineEdge(Path& path) {
  Cursor& at = path.at;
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
    curve.points.push_back(path.m.Apply(p));
  }
  if (at.Code() == 97) {
    // Fit points (read and not needed: the control points define the curve).
    double fitCount = 0.0;
    at.Take(97, fitCount);
    for (int k = 0; k < IntOf(fitCount) && at.Code() == 11; ++k) {
      at.Skip();
      if (at.Code() == 21) at.Skip();
    }
    for (int code : {12, 22, 13, 23}) {
      if (at.Code() == code) at.Skip();
    }
  }
  if (NormaliseSpline(curve)) {
    std::vector<Vec2>& points = path.scene.Work().points;
    FlattenSpline(curve, path.tolerance, points);
    path.fill.insert(path.fill.end(), points.begin(), points.end());
  }
}

using EdgeReader = void (*)(Path& path);
// By edge type: 1 line, 2 circular arc, 3 elliptic arc, 4 spline.
constexpr EdgeReader kEdgeReaders[] = {nullptr, ReadLineEdge, ReadCircularArcEdge,
                                       ReadEllipticArcEdge, ReadSplineEdge};

// A path of edges (group 93 of them); an edge of a type without a reader ends it.
void ReadEdgePath(Path& path) {
  const int edges = IntOf(path.at.TakeOr(93, 0.0));
  for (int e = 0; e < edges && !path.at.AtEnd(); ++e) {
    double edgeType = 0.0;
    if (!path.at.Take(72, edgeType)) break;
    const int kind = IntOf(edgeType);
    if (kind < 1 || kind >= static_cast<int>(std::size(kEdgeReaders))) break;
    kEdgeReaders[kind](path);
  }
}

// A polyline path: its vertices (with bulges when group 72 says so); the loop takes each
// segment's arc or its start.
void ReadPolylinePath(Path& path) {
  Cursor& at = path.at;
  const bool bulges = at.TakeOr(72, 0.0) != 0.0;
  at.TakeOr(73, 1.0);  // closed or not: a loop closes either way
  const int count = IntOf(at.TakeOr(93, 0.0));
  std::vector<Vertex>& vertices = path.scene.Work().vertices;
  vertices.clear();
  for (int k = 0; k < count && !at.AtEnd(); ++k) {
    Vertex v;
    if (!at.Take(10, v.p.x)) break;
    at.Take(20, v.p.y);
    if (bulges) at.Take(42, v.bulge);
    vertices.push_back(v);
  }
  for (size_t k = 0; k < vertices.size(); ++k) {
    const Vertex& v = vertices[k];
    const Vertex& w = vertices[(k + 1) % vertices.size()];
    ConicArc arc;
    if (BulgeArc(v.p, w.p, v.bulge, arc)) {
      AddConicToFill(path, arc.Mapped(path.m), v.bulge < 0.0);
    } else {
      path.fill.push_back(path.m.Apply(v.p));
    }
  }
}

// The groups after the boundary paths: the style (75), the pattern's line families (78 of
// them, each 53, 43, 44, 45, 46, 79 and its 49s) and whether it is a gradient (450) with the
// colour number of its first colour (the first 63).
struct HatchTail {
  int style = 0;
  bool gradient = false;
  int gradientAci = 0;
};
HatchTail ReadTail(Cursor& at, std::vector<PatternFamily>& families) {
  HatchTail tail;
  families.clear();
  while (!at.AtEnd()) {
    double value = 0.0;
    if (at.Take(75, value)) {
      tail.style = IntOf(value);
    } else if (at.Take(78, value)) {
      for (int k = 0; k < IntOf(value) && at.Code() == 53; ++k) {
        PatternFamily f;
        at.Take(53, f.angle);
        at.Take(43, f.base.x);
        at.Take(44, f.base.y);
        at.Take(45, f.offset.x);
        at.Take(46, f.offset.y);
        const int items = IntOf(at.TakeOr(79, 0.0));
        double item = 0.0;
        for (int d = 0; d < items && at.Take(49, item); ++d) f.dashes.push_back(item);
        families.push_back(std::move(f));
      }
    } else if (at.Take(450, value)) {
      tail.gradient = value != 0.0;
    } else if (at.Take(63, value)) {
      if (tail.gradient && tail.gradientAci == 0) tail.gradientAci = IntOf(value);
    } else {
      at.Skip();
    }
  }
  return tail;
}

// Path flags (group 92).
constexpr int kExternalPath = 1, kPolylinePath = 2, kOutermostPath = 16;

// The loops the style takes: all (0, by odd parity: islands in islands), the external and
// outermost ones (1, the outer level only), the external ones (2, islands ignored). A style
// that would take none takes all.
void SelectLoops(int style, const ReaderWork& work, std::vector<Vec2>& points,
                 std::vector<size_t>& ends) {
  const int wanted = style == 1 ? (kExternalPath | kOutermostPath) : kExternalPath;
  points.clear();
  ends.clear();
  if (style == 1 || style == 2) {
    size_t begin = 0;
    for (size_t k = 0; k < work.loopEnds.size(); ++k) {
      const size_t end = work.loopEnds[k];
      if (work.loopFlags[k] & wanted) {
        points.insert(points.end(), work.fill.begin() + static_cast<std::ptrdiff_t>(begin),
                      work.fill.begin() + static_cast<std::ptrdiff_t>(end));
        ends.push_back(points.size());
      }
      begin = end;
    }
  }
  if (ends.empty()) {
    points = work.fill;
    ends = work.loopEnds;
  }
}

// A hatch that has neither fill nor pattern lines shows its loops as outlines.
void DrawOutlines(SceneContext& scene, const Pen& pen) {
  ReaderWork& work = scene.Work();
  size_t begin = 0;
  for (size_t end : work.loopEnds) {
    work.chain.assign(work.fill.begin() + static_cast<std::ptrdiff_t>(begin),
                      work.fill.begin() + static_cast<std::ptrdiff_t>(end));
    work.chain.push_back(work.fill[begin]);
    scene.Sink().Lines(work.chain, pen);
    begin = end;
  }
}

}  // namespace

void ReadHatch(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  // The elevation point (the first 10/20/30) and the groups up to the number of paths.
  Cursor at(r);
  double z = 0.0, solid = 0.0, paths = 0.0;
  while (!at.AtEnd() && at.Code() != 91) {
    if (at.Code() == 30 && Tilted(look.extrusion)) z = r.Number(at.At());
    if (at.Code() == 70) solid = r.Number(at.At());
    at.Skip();
  }
  at.Take(91, paths);
  const Affine m = InOcs(scene.ToOutput(entity.frame), look.extrusion, z);
  ReaderWork& work = scene.Work();
  work.fill.clear();
  work.loopEnds.clear();
  work.loopFlags.clear();
  Path path{scene, at, m, scene.Sink().Tolerance(), work.fill};
  for (int k = 0; k < IntOf(paths); ++k) {
    while (!at.AtEnd() && at.Code() != 92 && at.Code() != 75 && at.Code() != 76) at.Skip();
    double type = 0.0;
    if (!at.Take(92, type)) break;
    const size_t loopStart = work.fill.size();
    if (IntOf(type) & kPolylinePath) {
      ReadPolylinePath(path);
    } else {
      ReadEdgePath(path);
    }
    if (work.fill.size() > loopStart) {
      work.loopEnds.push_back(work.fill.size());
      work.loopFlags.push_back(IntOf(type));
    }
  }
  const HatchTail tail = ReadTail(at, work.families);
  if (work.loopEnds.empty()) return;
  SelectLoops(tail.style, work, work.selected, work.selectedEnds);
  ShapeSink& sink = scene.Sink();
  if (solid == 1.0 || tail.gradient) {
    Pen pen = look.pen;
    if (tail.gradient && tail.gradientAci >= 1 && tail.gradientAci <= 255) {
      pen.aci = static_cast<int16_t>(tail.gradientAci);
    }
    sink.Fill(work.selected, work.selectedEnds, pen);
    return;
  }
  if (work.families.empty()) {
    DrawOutlines(scene, look.pen);
    return;
  }
  if (!sink.TakesPatterns()) {
    sink.Fill(work.selected, work.selectedEnds, look.pen);
    return;
  }
  // Pattern lines are drawn solid, in the hatch's colour.
  const Pen lines{look.pen.aci, {}};
  switch (DrawPattern(sink, work.families, m, work.selected, work.selectedEnds, lines, work.scanner,
                      work.spans)) {
    case PatternDrawn::kTooFine:
      sink.Fill(work.selected, work.selectedEnds, look.pen);
      break;
    case PatternDrawn::kCut:
      scene.CutPattern();
      break;
    case PatternDrawn::kLines:
      break;
  }
}

}  // namespace mz
