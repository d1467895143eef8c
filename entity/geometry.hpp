// Plane geometry of the entity model: points, affine maps (the block and plot transforms), the
// object coordinate system of an extrusion seen in plan view, conic arcs (circles, arcs and
// ellipses under any affine map) with their swept extents and flattening, bulge arcs, and
// B-spline curves from control points and knots or from fit points. Pure functions; the
// standard library only.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

namespace mz {

struct Vec2 {
  double x = 0.0, y = 0.0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
double Length(Vec2 a);

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};
// Unit vector of v, or (0, 0, 1) for a zero or non-finite vector.
Vec3 UnitOrZ(Vec3 v);

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// x' = a x + b y + e, y' = c x + d y + f.
struct Affine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  Vec2 ApplyLinear(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
  double Det() const { return a * d - b * c; }
  // This map after `inner`: p -> this(inner(p)).
  Affine After(const Affine& inner) const;

  static Affine Translation(double x, double y) { return {1.0, 0.0, 0.0, 1.0, x, y}; }
  static Affine Scaling(double sx, double sy) { return {sx, 0.0, 0.0, sy, 0.0, 0.0}; }
  static Affine Rotation(double radians);
};

// The plan view (x, y of the world) of the object coordinate system of an extrusion direction,
// by the format's arbitrary-axis rule: an OCS point (x, y, z) lies at x Ax + y Ay + z N. The
// extrusion (0, 0, 1) is the identity; (0, 0, -1) mirrors x. A zero vector counts as (0, 0, 1).
Affine OcsToPlan(Vec3 extrusion, double elevation = 0.0);
// The world point's OCS x and y (the inverse of the arbitrary-axis rule, z dropped).
Vec2 PlanToOcs(Vec3 extrusion, Vec3 world);
// N x v of the world, seen in plan view (the minor axis of an ellipse in its plane).
Vec2 ExtrusionCross(Vec3 extrusion, Vec2 v);

// The conic arc p(t) = centre + u cos t + v sin t for t from start over sweep (radians, sweep
// > 0). A circle of radius r is u = (r, 0), v = (0, r); an affine map of it is again one.
struct ConicArc {
  Vec2 centre, u, v;
  double start = 0.0, sweep = kTwoPi;

  Vec2 At(double t) const;
  bool Full() const { return sweep >= kTwoPi; }
  ConicArc Mapped(const Affine& m) const;
};

// The counter-clockwise span from start to end in degrees: 360 for a full turn given as such
// ((0, 360), (180, -180)), 0 for equal angles, else in (0, 360).
double SweepDegrees(double start, double end);
// The same for radians (an ellipse's parameters).
double SweepRadians(double start, double end);

// A circle when |u| = |v| and u is perpendicular to v (relative to their size).
bool IsCircular(const ConicArc& arc);

// The smallest and largest x and y the arc reaches: its end points and the extreme points its
// sweep passes.
struct Bounds {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  bool empty = true;
  void Add(Vec2 p) {
    if (p.x != p.x || p.y != p.y) return;  // NaN
    if (empty) {
      minX = maxX = p.x;
      minY = maxY = p.y;
      empty = false;
      return;
    }
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  void Add(const Bounds& other);
};
Bounds SweptBounds(const ConicArc& arc);

// The part within the box of the line from origin along direction: both ways (an XLINE) or
// from the origin on (a RAY). False when it misses the box, the box is empty or the direction
// is zero.
bool ClipEndless(const Bounds& box, Vec2 origin, Vec2 direction, bool bothWays, Vec2& a, Vec2& b);

// The arc as a chain of points (first and last on the arc ends) whose chords stay within
// tolerance of the curve; at least minSegments chords, at most 4096.
void FlattenConic(const ConicArc& arc, double tolerance, int minSegments, std::vector<Vec2>& out);
// The number of chords FlattenConic divides the arc into.
int ConicSteps(const ConicArc& arc, double tolerance, int minSegments);

// The circular arc of a polyline segment from p to q with a bulge (the tangent of a quarter of
// its angle, positive counter-clockwise). False for a straight segment (bulge 0 or p equal q).
bool BulgeArc(Vec2 p, Vec2 q, double bulge, ConicArc& arc);

// A B-spline curve: degree, control points, knots (count = points + degree + 1) and weights
// (empty, or one per point for a rational curve).
struct SplineCurve {
  int degree = 3;
  std::vector<Vec2> points;
  std::vector<double> knots;
  std::vector<double> weights;
};
// Makes the curve drawable: a degree above points - 1 is lowered; knots of the wrong count or
// not ascending become a clamped uniform vector; weights of the wrong count or not positive are
// dropped. False when fewer than two control points remain.
bool NormaliseSpline(SplineCurve& curve);
Vec2 SplinePoint(const SplineCurve& curve, double t);  // t within the knots' inner range
// The knot span of t on a normalised curve, searched from span `from` on (at least the degree,
// with knots[from] <= t): the first k with knots[k + 1] > t, at most points - 1. Found by
// halving, so that flattening a curve takes time in proportion to its spans.
int KnotSpan(const SplineCurve& curve, double t, int from);
// The curve as a chain of points within tolerance (at most 65536 chords).
void FlattenSpline(const SplineCurve& curve, double tolerance, std::vector<Vec2>& out);
// A cubic curve through fit points (parameter by chord length), with the end tangents when
// given (a zero vector when not), as a chain within tolerance.
void FlattenFitPoints(std::span<const Vec2> fit, Vec2 startTangent, Vec2 endTangent,
                      double tolerance, std::vector<Vec2>& out);

}  // namespace mz
