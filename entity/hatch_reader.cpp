#include "entity/hatch_reader.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "entity/polyline_readers.hpp"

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

// A boundary path being read: the cursor at its groups, the map to output and the pen of its
// outline, and the points of its loop for the fill (output coordinates, the edges in order).
struct Path {
  SceneContext& scene;
  Cursor& at;
  const Affine& m;
  const Pen& pen;
  double tolerance;
  std::vector<Vec2>& fill;
};

// The arc (in output coordinates) into the loop, reversed for a clockwise edge.
void AddConicToFill(Path& path, const ConicArc& arc, bool reverse) {
  std::vector<Vec2>& points = path.scene.Work().points;
  FlattenConic(arc, path.tolerance, 16, points);
  if (reverse) std::reverse(points.begin(), points.end());
  path.fill.insert(path.fill.end(), points.begin(), points.end());
}

// The readers of the edges, one per edge type (group 72): each reads its groups at the cursor,
// draws the edge, and adds it to the loop.

void ReadLineEdge(Path& path) {
  const Vec2 a = path.at.TakePoint(10), b = path.at.TakePoint(11);
  path.scene.Sink().Line(path.m.Apply(a), path.m.Apply(b), path.pen);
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

// An arc edge in its own coordinates: drawn and added to the loop through the path's map.
void DrawArcEdge(Path& path, const ConicArc& arc, bool clockwise) {
  const ConicArc mapped = arc.Mapped(path.m);
  path.scene.Sink().Conic(mapped, path.pen);
  AddConicToFill(path, mapped, clockwise);
}

void ReadCircularArcEdge(Path& path) {
  const Vec2 centre = path.at.TakePoint(10);
  const double radius = path.at.TakeOr(40, 0.0);
  const EdgeAngles a = TakeEdgeAngles(path.at);
  if (a.sweep == 0.0) return;
  DrawArcEdge(path,
              {centre,
               {radius, 0.0},
               {0.0, radius},
               a.start * kRadiansPerDegree,
               a.sweep * kRadiansPerDegree},
              a.clockwise);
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
  DrawArcEdge(path, {centre, major, Vec2{-major.y, major.x} * ratio, t0, span}, a.clockwise);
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
    path.scene.Sink().Curve(points, path.pen);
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

// A polyline path: its vertices (with bulges when group 72 says so) as a chain, closed unless
// group 73 is 0; the loop takes each segment's arc or its start.
void ReadPolylinePath(Path& path) {
  Cursor& at = path.at;
  const bool bulges = at.TakeOr(72, 0.0) != 0.0;
  const bool closed = at.TakeOr(73, 1.0) != 0.0;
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
  DrawChain(path.scene, vertices, closed, path.m, path.pen);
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
  Path path{scene, at, m, look.pen, scene.Sink().Tolerance(), work.fill};
  for (int k = 0; k < IntOf(paths); ++k) {
    while (!at.AtEnd() && at.Code() != 92 && at.Code() != 75 && at.Code() != 76) at.Skip();
    double type = 0.0;
    if (!at.Take(92, type)) break;
    const size_t loopStart = work.fill.size();
    if (IntOf(type) & 2) {
      ReadPolylinePath(path);
    } else {
      ReadEdgePath(path);
    }
    if (work.fill.size() > loopStart) work.loopEnds.push_back(work.fill.size());
  }
  if (solid == 1.0 && !work.loopEnds.empty()) scene.Sink().Fill(work.fill, work.loopEnds, look.pen);
}

}  // namespace mz
