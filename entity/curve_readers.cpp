/*
 * Turns the groups of one entity record into a shape and hands it to the scene's sink with the
 * entity's pen. Each reader collects its values, builds the shape in drawing coordinates and maps
 * it by the transform from ToOutput. Circles, arcs and ellipses stay exact conics, while splines
 * are flattened here after the mapping, so that the tolerance is measured in output units. Rays
 * and xlines are cut to the sink's box first. Shapes without extent, such as a circle of radius 0,
 * are dropped without an error.
 */
#include "entity/curve_readers.hpp"

#include <cmath>
#include <vector>

namespace mz {

void ReadLine(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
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
  // Groups 30 and 31 are not read, so a line in space is drawn as its plan image.
  const Affine m = scene.ToOutput(frame);
  scene.Sink().Line(m.Apply(a), m.Apply(b), look.pen);
}

void ReadPoint(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
  const Vec2 p{r.NumberOf(10), r.NumberOf(20)};
  scene.Sink().Dot(scene.ToOutput(frame).Apply(p), look.pen);
}

namespace {

// A circle, or with arc an arc from group 50 to group 51 (counter-clockwise, in degrees).
void ReadCircleOrArc(SceneContext& scene, const Entity& entity, bool arc) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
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
        // Elevation shifts the plan image only along the x and y parts of the extrusion, so it
        // matters only when that is tilted.
        if (Tilted(look.extrusion)) z = r.Number(i);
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
  // Written as a negation so that a radius that is not a number is dropped too.
  if (!(radius > 0.0)) return;
  ConicArc shape{centre, {radius, 0.0}, {0.0, radius}, 0.0, kTwoPi};
  if (arc) {
    // Without group 51 an arc ends at 0, not at the 360 preset for circles: a start of 90 then
    // gives a sweep of 270.
    if (r.Find(51) == r.Size()) end = 0.0;
    const double sweep = SweepDegrees(start, end);
    if (sweep == 0.0) return;
    shape.start = start * kRadiansPerDegree;
    shape.sweep = sweep * kRadiansPerDegree;
  }
  const Affine m = InOcs(scene.ToOutput(frame), look.extrusion, z);
  scene.Sink().Conic(shape.Mapped(m), look.pen);
}

}  // namespace

void ReadCircle(SceneContext& scene, const Entity& entity) {
  ReadCircleOrArc(scene, entity, false);
}
void ReadArc(SceneContext& scene, const Entity& entity) { ReadCircleOrArc(scene, entity, true); }

void ReadEllipse(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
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
  // Start and end are ellipse parameters in radians; the presets 0 and kTwoPi give the whole
  // ellipse.
  const double sweep = SweepRadians(start, end);
  if (sweep == 0.0 || (major.x == 0.0 && major.y == 0.0)) return;
  // The second half axis is the major one turned a quarter about the extrusion and scaled by the
  // ratio. Major (4, 0) with ratio 0.5 gives (0, 2) for extrusion (0, 0, 1) and (0, -2) for (0, 0,
  // -1), which reverses the direction of travel.
  const ConicArc shape{centre, major, ExtrusionCross(look.extrusion, major) * ratio, start, sweep};
  scene.Sink().Conic(shape.Mapped(scene.ToOutput(frame)), look.pen);
}

void ReadSpline(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
  // Working storage borrowed from the scene; the flattening functions clear it before they fill
  // it.
  std::vector<Vec2>& points = scene.Work().points;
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
        // Group 10 starts a new control point and group 20 completes the latest one; a 20 before
        // any 10 is ignored. Groups 11 and 21 do the same for fit points.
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
  const Affine m = scene.ToOutput(frame);
  // Control points take precedence; fit points count only when there are fewer than two control
  // points.
  if (curve.points.size() >= 2) {
    // Mapping the control points maps the curve itself, because an affine map keeps the weighted
    // averages a spline is made of.
    for (Vec2& p : curve.points) p = m.Apply(p);
    // Must come before FlattenSpline, which indexes the knots without checking how many there are.
    if (!NormaliseSpline(curve)) return;
    FlattenSpline(curve, scene.Sink().Tolerance(), points);
  } else if (fit.size() >= 2) {
    // Bit 1 of the flags closes the curve: the first fit point is repeated at the end unless the
    // points already meet there.
    if ((flags & 1) && (fit.front().x != fit.back().x || fit.front().y != fit.back().y)) {
      fit.push_back(fit.front());
    }
    for (Vec2& p : fit) p = m.Apply(p);
    // Tangents are directions, so they take only the linear part of the map and not its
    // translation.
    FlattenFitPoints(fit, m.ApplyLinear(startTangent), m.ApplyLinear(endTangent),
                     scene.Sink().Tolerance(), points);
  } else {
    return;
  }
  scene.Sink().Curve(points, look.pen);
}

namespace {

// A RAY (from its point on) or an XLINE (both ways): groups 10, 20 its point, 11, 21 its
// direction. Within the sink's box of endless lines, which is empty where they are not drawn.
void ReadEndless(SceneContext& scene, const Entity& entity, bool bothWays) {
  const RecordRef& r = entity.record;
  const Bounds box = scene.Sink().EndlessBox();
  if (box.empty) return;
  const Affine m = scene.ToOutput(entity.frame);
  const Vec2 origin = m.Apply({r.NumberOf(10), r.NumberOf(20)});
  const Vec2 direction = m.ApplyLinear({r.NumberOf(11), r.NumberOf(21)});
  Vec2 a, b;
  if (ClipEndless(box, origin, direction, bothWays, a, b)) scene.Sink().Line(a, b, entity.look.pen);
}

}  // namespace

void ReadRay(SceneContext& scene, const Entity& entity) { ReadEndless(scene, entity, false); }
void ReadXline(SceneContext& scene, const Entity& entity) { ReadEndless(scene, entity, true); }

}  // namespace mz
