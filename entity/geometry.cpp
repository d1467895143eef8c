/*
 * Supplies the plane geometry for drawing curves: extrusion axes, affine maps, conic arcs,
 * clipping, bounds and flattening to points. A conic is held as a centre and two vectors, a form
 * that survives any affine map, so it can stay exact until FlattenConic. A spline goes through
 * NormaliseSpline first, since KnotSpan, SplinePoint and FlattenSpline index its knots unchecked.
 * Both spline flatteners then pass one span at a time to FlattenPieces, which halves it through
 * Subdivide. The functions share no state; results go into the caller's objects.
 */
#include "entity/geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace mz {

Vec3 UnitOrZ(Vec3 v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero, infinite or undefined length falls back to the z axis, so callers always get a usable
  // direction.
  if (!(n > 0.0) || !std::isfinite(n)) return {0.0, 0.0, 1.0};
  return {v.x / n, v.y / n, v.z / n};
}

namespace {

Vec3 Cross3(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The OCS axes of an extrusion by the arbitrary-axis rule.
struct OcsAxes {
  Vec3 ax, ay, n;
};
OcsAxes AxesOf(Vec3 extrusion) {
  const Vec3 n = UnitOrZ(extrusion);
  constexpr double kLimit = 1.0 / 64.0;
  // Near the z axis a cross product with z would be too short to give a reliable direction, so y
  // is used instead. For extrusion (0, 0, -1) this gives ax = (-1, 0, 0) and ay = (0, 1, 0), a
  // plan mirrored in x.
  Vec3 ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? Cross3({0.0, 1.0, 0.0}, n)
                                                                 : Cross3({0.0, 0.0, 1.0}, n);
  ax = UnitOrZ(ax);
  const Vec3 ay = UnitOrZ(Cross3(n, ax));
  return {ax, ay, n};
}

bool IsPlainZ(Vec3 e) { return e.x == 0.0 && e.y == 0.0 && e.z > 0.0; }

// Distance of p from the line through a and b (from a when they coincide).
double Deviation(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double len = Length(ab);
  if (len == 0.0) return Length(p - a);
  // The cross product is twice the area of the triangle a, b, p; divided by its base it gives the
  // height.
  return std::fabs(Cross(ab, p - a)) / len;
}

// Reaching this size stops further halving, but end points are still appended, so a result can be
// somewhat longer.
constexpr size_t kMaxSplinePoints = 65537;
// Limits a piece to 1/262144 of its first step, which ends the recursion even where the curve
// jumps.
constexpr int kMaxDepth = 18;

// Appends the points after `pa` of the curve from ta to tb, halving each piece until its middle
// lies within tolerance of its chord.
template <typename Curve>
void Subdivide(const Curve& at, double ta, Vec2 pa, double tb, Vec2 pb, double tolerance, int depth,
               std::vector<Vec2>& out) {
  const double tm = 0.5 * (ta + tb);
  const Vec2 pm = at(tm);
  // Only the middle is tested, so an S-shaped piece whose middle falls on its chord counts as
  // straight; callers therefore start with several pieces. An undefined middle fails the
  // comparison and ends the halving.
  if (depth < kMaxDepth && out.size() < kMaxSplinePoints && Deviation(pm, pa, pb) > tolerance) {
    Subdivide(at, ta, pa, tm, pm, tolerance, depth + 1, out);
    Subdivide(at, tm, pm, tb, pb, tolerance, depth + 1, out);
    return;
  }
  // Only the end is appended, because the start is already in out as the end of the piece before.
  out.push_back(pb);
}

// The curve from t0 to t1 in `pieces` equal first steps, each subdivided.
template <typename Curve>
void FlattenPieces(const Curve& at, double t0, double t1, int pieces, double tolerance,
                   std::vector<Vec2>& out) {
  Vec2 previous = at(t0);
  // When spans are flattened one after another into the same out, their shared point is not
  // doubled.
  if (out.empty()) out.push_back(previous);
  for (int i = 1; i <= pieces; ++i) {
    const double ta = t0 + (t1 - t0) * (i - 1) / pieces;
    // The last piece ends at t1 itself, free of rounding.
    const double tb = i == pieces ? t1 : t0 + (t1 - t0) * i / pieces;
    const Vec2 next = at(tb);
    Subdivide(at, ta, previous, tb, next, tolerance, 0, out);
    previous = next;
  }
}

}  // namespace

double Length(Vec2 a) { return std::hypot(a.x, a.y); }

// The product applies `in` first and this map second; swapping the two gives a different map.
Affine Affine::After(const Affine& in) const {
  return {a * in.a + b * in.c, a * in.b + b * in.d,     c * in.a + d * in.c,
          c * in.b + d * in.d, a * in.e + b * in.f + e, c * in.e + d * in.f + f};
}

Affine Affine::Rotation(double radians) {
  const double cs = std::cos(radians), sn = std::sin(radians);
  return {cs, -sn, sn, cs, 0.0, 0.0};
}

Affine OcsToPlan(Vec3 extrusion, double elevation) {
  if (IsPlainZ(extrusion)) return Affine{};
  const OcsAxes axes = AxesOf(extrusion);
  // The columns are the plan parts of the two axes, and the elevation moves the origin along the
  // normal. Extrusion (0, 0, -1) gives x' = -x and y' = y with no shift, whatever the elevation.
  return {axes.ax.x, axes.ay.x, axes.ax.y, axes.ay.y, elevation * axes.n.x, elevation * axes.n.y};
}

Vec2 PlanToOcs(Vec3 extrusion, Vec3 world) {
  if (IsPlainZ(extrusion)) return {world.x, world.y};
  const OcsAxes axes = AxesOf(extrusion);
  // The axes are perpendicular unit vectors, so dot products give the coordinates; unlike
  // OcsToPlan this takes the world z into account.
  return {world.x * axes.ax.x + world.y * axes.ax.y + world.z * axes.ax.z,
          world.x * axes.ay.x + world.y * axes.ay.y + world.z * axes.ay.z};
}

Vec2 ExtrusionCross(Vec3 extrusion, Vec2 v) {
  const Vec3 n = UnitOrZ(extrusion);
  // The x and y of the cross product of n with (v.x, v.y, 0); only n.z enters them.
  return {-n.z * v.y, n.z * v.x};
}

// t is the parameter of the ellipse and equals the angle at the centre only when u and v are
// perpendicular and of equal length, with u along x.
Vec2 ConicArc::At(double t) const {
  const double cs = std::cos(t), sn = std::sin(t);
  return {centre.x + u.x * cs + v.x * sn, centre.y + u.y * cs + v.y * sn};
}

ConicArc ConicArc::Mapped(const Affine& m) const {
  // Start and sweep carry over unchanged because the map acts on centre, u and v alone. A
  // mirroring map turns v to the other side of u, which reverses the direction of travel.
  return {m.Apply(centre), m.ApplyLinear(u), m.ApplyLinear(v), start, sweep};
}

double SweepDegrees(double start, double end) {
  // Equal angles mean no arc, while angles a whole turn apart mean a full circle. This must be
  // settled before fmod, which gives 0 for both: 0 to 360 returns 360, 10 to 10 returns 0, and 350
  // to 10 goes from -340 to 20.
  if (std::fabs(end - start) < 1e-9) return 0.0;
  double d = std::fmod(end - start, 360.0);
  if (d < 0.0) d += 360.0;
  if (d < 1e-9 || d > 360.0 - 1e-9) return 360.0;
  return d;
}

// The same rules as SweepDegrees, in radians and with a narrower tolerance.
double SweepRadians(double start, double end) {
  if (std::fabs(end - start) < 1e-12) return 0.0;
  double d = std::fmod(end - start, kTwoPi);
  if (d < 0.0) d += kTwoPi;
  if (d < 1e-12 || d > kTwoPi - 1e-12) return kTwoPi;
  return d;
}

bool IsCircular(const ConicArc& arc) {
  const double lu = Length(arc.u), lv = Length(arc.v);
  const double s = std::max(lu, lv);
  // Both tests are relative to the size of the arc, so they hold at any drawing scale.
  return std::fabs(lu - lv) <= 1e-9 * s && std::fabs(Dot(arc.u, arc.v)) <= 1e-9 * s * s;
}

void Bounds::Add(const Bounds& other) {
  if (other.empty) return;
  Add(Vec2{other.minX, other.minY});
  Add(Vec2{other.maxX, other.maxY});
}

bool ClipEndless(const Bounds& box, Vec2 origin, Vec2 direction, bool bothWays, Vec2& a, Vec2& b) {
  if (box.empty || !(direction.x != 0.0 || direction.y != 0.0)) return false;
  // The sum is finite only if each term is, so one test covers all four values.
  if (!std::isfinite(origin.x + origin.y + direction.x + direction.y)) return false;
  // Liang-Barsky: the parameter range within each pair of the box's sides.
  double from = bothWays ? -std::numeric_limits<double>::infinity() : 0.0;
  double to = std::numeric_limits<double>::infinity();
  const double start[2] = {origin.x, origin.y}, step[2] = {direction.x, direction.y};
  const double low[2] = {box.minX, box.minY}, high[2] = {box.maxX, box.maxY};
  for (int axis = 0; axis < 2; ++axis) {
    // Parallel to this pair of sides: the line either misses the box altogether or is not limited
    // by them.
    if (step[axis] == 0.0) {
      if (start[axis] < low[axis] || start[axis] > high[axis]) return false;
      continue;
    }
    double t0 = (low[axis] - start[axis]) / step[axis];
    double t1 = (high[axis] - start[axis]) / step[axis];
    // A negative step meets the high side first.
    if (t0 > t1) std::swap(t0, t1);
    // For a box from 0 to 10 both ways, origin (5, 5) and direction (1, 0), an xline gets the
    // range -5 to 5 and so (0, 5) to (10, 5); a ray starts at 0 and so at (5, 5).
    from = std::max(from, t0);
    to = std::min(to, t1);
  }
  // A ray pointing away from the box has `to` below its start at 0. A line that just touches a
  // corner passes with both ends equal.
  if (!(from <= to) || !std::isfinite(from) || !std::isfinite(to)) return false;
  a = origin + direction * from;
  b = origin + direction * to;
  return true;
}

Bounds SweptBounds(const ConicArc& arc) {
  Bounds box;
  const bool full = arc.Full();
  if (full) {
    // A whole ellipse reaches sqrt(u^2 + v^2) of each coordinate from its centre.
    const double dx = std::hypot(arc.u.x, arc.v.x), dy = std::hypot(arc.u.y, arc.v.y);
    box.Add(Vec2{arc.centre.x - dx, arc.centre.y - dy});
    box.Add(Vec2{arc.centre.x + dx, arc.centre.y + dy});
    return box;
  }
  if (!full) {
    // The ends of an arc are on its outline, and beyond them only the turning points in x or y can
    // widen the box.
    box.Add(arc.At(arc.start));
    box.Add(arc.At(arc.start + arc.sweep));
  }
  // Where dx/dt or dy/dt is 0: tan t = v / u of that coordinate, and half a turn on.
  const double candidates[2] = {std::atan2(arc.v.x, arc.u.x), std::atan2(arc.v.y, arc.u.y)};
  for (double base : candidates) {
    for (double t : {base, base + kPi}) {
      // The distance from the start to the turning point in the direction of the sweep, brought
      // into 0 to a full turn; it counts if the arc gets that far.
      double d = std::fmod(t - arc.start, kTwoPi);
      if (d < 0.0) d += kTwoPi;
      if (d <= arc.sweep) box.Add(arc.At(t));
    }
  }
  return box;
}

int ConicSteps(const ConicArc& arc, double tolerance, int minSegments) {
  const double radius = std::max(Length(arc.u), Length(arc.v));
  const double sweep = std::min(arc.sweep, kTwoPi);
  int n = minSegments;
  if (tolerance > 0.0 && radius > tolerance) {
    // The largest step whose chord stays within tolerance of a circle of this radius, from radius
    // * (1 - cos(step / 2)) = tolerance. Radius 100 with tolerance 0.1 gives a step of about
    // 0.0895, so 71 steps for a full turn.
    const double step = 2.0 * std::acos(1.0 - tolerance / radius);
    // The step is 0 when tolerance / radius is lost in rounding. The limit is applied before the
    // cast so that the value fits an int.
    if (step > 0.0) n = std::max(n, static_cast<int>(std::min(std::ceil(sweep / step), 4096.0)));
  }
  return std::clamp(n, 1, 4096);
}

void FlattenConic(const ConicArc& arc, double tolerance, int minSegments, std::vector<Vec2>& out) {
  const double sweep = std::min(arc.sweep, kTwoPi);
  const int n = ConicSteps(arc, tolerance, minSegments);
  out.clear();
  out.reserve(static_cast<size_t>(n) + 1);
  // n steps give n + 1 points; a full turn therefore ends where it began.
  for (int i = 0; i <= n; ++i) out.push_back(arc.At(arc.start + sweep * i / n));
}

bool BulgeArc(Vec2 p, Vec2 q, double bulge, ConicArc& arc) {
  if (bulge == 0.0) return false;
  const Vec2 chord = q - p;
  const double d = Length(chord);
  if (bulge == 0.0 || !(d > 0.0) || !std::isfinite(bulge) || !std::isfinite(d)) return false;
  // The bulge is the tangent of a quarter of the arc's angle: 1 is a half circle, and a negative
  // value runs clockwise from p to q.
  const double theta = 4.0 * std::atan(bulge);
  const double radius = 0.5 * d / std::fabs(std::sin(0.5 * theta));
  // Signed distance from the middle of the chord to the centre, towards the left of p to q; it
  // turns negative above bulge 1, where the arc exceeds a half circle. A chord of 2 with bulge 0.5
  // gives h = 0.75 and radius 1.25.
  const double h = 0.5 * d * (1.0 - bulge * bulge) / (2.0 * bulge);
  const Vec2 normal{-chord.y / d, chord.x / d};
  const Vec2 centre = (p + q) * 0.5 + normal * h;
  // The sweep is stored as positive, so an arc of negative bulge is described from q to p. Callers
  // that need the order of travel must turn it round.
  const Vec2 from = theta > 0.0 ? p - centre : q - centre;
  arc = {centre, {radius, 0.0}, {0.0, radius}, std::atan2(from.y, from.x), std::fabs(theta)};
  // A very small bulge can overflow the radius; the result is then false although arc has been
  // written.
  return std::isfinite(radius) && std::isfinite(h);
}

bool NormaliseSpline(SplineCurve& curve) {
  const int n = static_cast<int>(curve.points.size());
  if (n < 2) return false;
  // A degree p needs at least p + 1 points, and 31 is the highest that the 32 rows in
  // SplinePointFrom can hold.
  curve.degree = std::clamp(curve.degree, 1, std::min(n - 1, 31));
  const int p = curve.degree;
  bool knotsOk = static_cast<int>(curve.knots.size()) == n + p + 1;
  for (size_t i = 1; knotsOk && i < curve.knots.size(); ++i) {
    knotsOk = std::isfinite(curve.knots[i]) && curve.knots[i] >= curve.knots[i - 1];
  }
  // The curve runs from knot p to knot n, so these must differ or there would be nothing to draw.
  if (knotsOk) knotsOk = curve.knots[static_cast<size_t>(p)] < curve.knots[static_cast<size_t>(n)];
  if (!knotsOk) {
    curve.knots.assign(static_cast<size_t>(n + p + 1), 0.0);
    for (int i = 0; i < n + p + 1; ++i) {
      // Replacement knots are evenly spaced and repeated at the ends, so the curve starts and ends
      // on its outer control points. Five points of degree 3 get 0 0 0 0 1 2 2 2 2.
      curve.knots[static_cast<size_t>(i)] = std::clamp(i - p, 0, n - p);
    }
  }
  bool weightsOk = static_cast<int>(curve.weights.size()) == n;
  for (double w : curve.weights) weightsOk = weightsOk && w > 0.0 && std::isfinite(w);
  // One unusable weight discards them all, and the curve is then treated as unweighted.
  if (!weightsOk) curve.weights.clear();
  return true;
}

// Expects t at or beyond knot `from` and finds the last span starting at or before t, passing over
// repeated knots. The end of the curve belongs to span n - 1, since there is no control point for
// a later one.
int KnotSpan(const SplineCurve& curve, double t, int from) {
  const int n = static_cast<int>(curve.points.size());
  const std::vector<double>& u = curve.knots;
  if (from >= n - 1 || u[static_cast<size_t>(from + 1)] > t) return from;
  const auto first = u.begin() + (from + 1), last = u.begin() + n;
  const auto above = std::upper_bound(first, last, t);
  return above == last ? n - 1 : static_cast<int>(above - u.begin()) - 1;
}

namespace {

// The point at t, whose knot span is `from` or one after it.
Vec2 SplinePointFrom(const SplineCurve& curve, double t, int from) {
  const int n = static_cast<int>(curve.points.size());
  const int p = curve.degree;
  const std::vector<double>& u = curve.knots;
  t = std::clamp(t, u[static_cast<size_t>(p)], u[static_cast<size_t>(n)]);
  const int k = KnotSpan(curve, t, from);
  const bool rational = !curve.weights.empty();
  std::array<std::array<double, 3>, 32> d{};
  for (int j = 0; j <= p; ++j) {
    const size_t i = static_cast<size_t>(k - p + j);
    const double w = rational ? curve.weights[i] : 1.0;
    // Points are carried multiplied by their weight, with the weight as third value, so that plain
    // linear blending also works for weighted curves.
    d[static_cast<size_t>(j)] = {curve.points[i].x * w, curve.points[i].y * w, w};
  }
  for (int r = 1; r <= p; ++r) {
    // Runs downwards so that row j - 1 still holds the value of the previous round when row j is
    // blended.
    for (int j = p; j >= r; --j) {
      const size_t i = static_cast<size_t>(k - p + j);
      const double left = u[i], right = u[i + static_cast<size_t>(p - r + 1)];
      // Coincident knots would divide by zero; their blend takes the earlier row instead.
      const double alpha = right > left ? (t - left) / (right - left) : 0.0;
      for (int c = 0; c < 3; ++c) {
        d[static_cast<size_t>(j)][static_cast<size_t>(c)] =
            (1.0 - alpha) * d[static_cast<size_t>(j - 1)][static_cast<size_t>(c)] +
            alpha * d[static_cast<size_t>(j)][static_cast<size_t>(c)];
      }
    }
  }
  const auto& r = d[static_cast<size_t>(p)];
  return r[2] != 0.0 ? Vec2{r[0] / r[2], r[1] / r[2]} : Vec2{r[0], r[1]};
}

}  // namespace

Vec2 SplinePoint(const SplineCurve& curve, double t) {
  return SplinePointFrom(curve, t, curve.degree);
}

void FlattenSpline(const SplineCurve& curve, double tolerance, std::vector<Vec2>& out) {
  out.clear();
  const int n = static_cast<int>(curve.points.size());
  const int p = curve.degree;
  if (!(tolerance > 0.0)) {
    Bounds box;
    for (Vec2 q : curve.points) box.Add(q);
    // Without a given tolerance, a hundred-thousandth of the larger side of the control points'
    // box is used, or 1e-9 if they all coincide.
    tolerance = std::max(box.maxX - box.minX, box.maxY - box.minY) * 1e-5;
    if (!(tolerance > 0.0)) tolerance = 1e-9;
  }
  for (int k = p; k < n; ++k) {
    const double a = curve.knots[static_cast<size_t>(k)];
    const double b = curve.knots[static_cast<size_t>(k + 1)];
    // Every point of this span's pieces lies at or beyond knot k.
    const auto at = [&](double t) { return SplinePointFrom(curve, t, k); };
    // Empty spans between repeated knots are skipped. Starting each span afresh keeps a corner at
    // a knot as a point of the result; a cubic span begins with 4 pieces.
    if (b > a) FlattenPieces(at, a, b, std::max(2, p + 1), tolerance, out);
  }
}

void FlattenFitPoints(std::span<const Vec2> fit, Vec2 startTangent, Vec2 endTangent,
                      double tolerance, std::vector<Vec2>& out) {
  out.clear();
  std::vector<Vec2> q;
  for (Vec2 f : fit) {
    // Repeated neighbours would give an interval of length 0, by which the slopes divide.
    if (q.empty() || f.x != q.back().x || f.y != q.back().y) q.push_back(f);
  }
  const size_t m = q.size();
  // Two distinct points give a straight line, whatever the tangents say.
  if (m < 3) {
    out = q;
    return;
  }
  if (!(tolerance > 0.0)) {
    Bounds box;
    for (Vec2 f : q) box.Add(f);
    tolerance = std::max(box.maxX - box.minX, box.maxY - box.minY) * 1e-5;
    if (!(tolerance > 0.0)) tolerance = 1e-9;
  }
  std::vector<double> h(m - 1);
  for (size_t i = 0; i + 1 < m; ++i) h[i] = Length(q[i + 1] - q[i]);
  const auto unit = [](Vec2 v) {
    const double l = Length(v);
    // Only the direction of a tangent is used, and a zero or unusable one leaves that end free.
    return l > 0.0 && std::isfinite(l) ? v * (1.0 / l) : Vec2{};
  };
  const Vec2 d0 = unit(startTangent), d1 = unit(endTangent);
  const bool clampStart = d0.x != 0.0 || d0.y != 0.0;
  const bool clampEnd = d1.x != 0.0 || d1.y != 0.0;
  // Second derivatives by chord length: a tridiagonal system, solved by the Thomas algorithm
  // for x and y together.
  std::vector<double> lower(m), diag(m), upper(m);
  std::vector<Vec2> rhs(m), second(m);
  const auto slope = [&](size_t i) { return (q[i + 1] - q[i]) * (1.0 / h[i]); };
  if (clampStart) {
    // A clamped end ties the first derivative to the given tangent: 2 h M0 + h M1 = 6 (slope -
    // d0).
    diag[0] = 2.0 * h[0];
    upper[0] = h[0];
    rhs[0] = (slope(0) - d0) * 6.0;
  } else {
    // A free end has second derivative 0.
    diag[0] = 1.0;
  }
  for (size_t i = 1; i + 1 < m; ++i) {
    lower[i] = h[i - 1];
    diag[i] = 2.0 * (h[i - 1] + h[i]);
    upper[i] = h[i];
    // Each inner row makes the first derivative agree on both sides of its fit point.
    rhs[i] = (slope(i) - slope(i - 1)) * 6.0;
  }
  if (clampEnd) {
    lower[m - 1] = h[m - 2];
    diag[m - 1] = 2.0 * h[m - 2];
    rhs[m - 1] = (d1 - slope(m - 2)) * 6.0;
  } else {
    diag[m - 1] = 1.0;
  }
  // Elimination from the top. The diagonal outweighs the other entries of its row, so no rows need
  // exchanging.
  for (size_t i = 1; i < m; ++i) {
    const double w = lower[i] / diag[i - 1];
    diag[i] -= w * upper[i - 1];
    rhs[i] = rhs[i] - rhs[i - 1] * w;
  }
  second[m - 1] = rhs[m - 1] * (1.0 / diag[m - 1]);
  // Counts from m - 2 down to 0; the decrement inside the test keeps the unsigned index from
  // wrapping within the body.
  for (size_t i = m - 1; i-- > 0;) {
    second[i] = (rhs[i] - second[i + 1] * upper[i]) * (1.0 / diag[i]);
  }
  out.push_back(q[0]);
  for (size_t i = 0; i + 1 < m; ++i) {
    const double hi = h[i];
    const Vec2 a = q[i], b = q[i + 1], ma = second[i], mb = second[i + 1];
    // The cubic of the interval in s from 0 to hi.
    const auto at = [&](double s) {
      const double t = s / hi, r = 1.0 - t;
      // The chord plus a bend that vanishes at s = 0 and s = hi, so the curve passes through the
      // fit points.
      return a * r + b * t + (ma * (r * r * r - r) + mb * (t * t * t - t)) * (hi * hi / 6.0);
    };
    FlattenPieces(at, 0.0, hi, 2, tolerance, out);
  }
}

}  // namespace mz
