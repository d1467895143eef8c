// The plane geometry of the entity model: sweeps, swept extents, flattening within tolerance,
// bulge arcs, the plan view of an OCS, B-spline evaluation, and the colour mapping.
#include "entity/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "entity/tables.hpp"
#include "tests/entity/entity_rig.hpp"

namespace mz {
namespace {

using test::Number;
using test::Point;

std::string Describe(const Bounds& b) {
  return Point({b.minX, b.minY}) + "-" + Point({b.maxX, b.maxY});
}

ConicArc Circle(double r, double fromDegrees, double sweepDegrees) {
  return {{0, 0}, {r, 0}, {0, r}, fromDegrees * kPi / 180, sweepDegrees * kPi / 180};
}

TEST(Sweep, CounterClockwiseSpans) {
  const struct {
    double start, end, sweep;
  } kCases[] = {
      {0, 90, 90}, {350, 10, 20},  {90, 0, 270},  {0, 360, 360},  {180, -180, 360},
      {30, 30, 0}, {-90, 90, 180}, {720, 30, 30}, {10, 370, 360},
  };
  for (const auto& c : kCases) {
    EXPECT_DOUBLE_EQ(SweepDegrees(c.start, c.end), c.sweep) << c.start << " to " << c.end;
  }
  EXPECT_NEAR(SweepRadians(5.5, 0.5), 2 * kPi - 5, 1e-12);
  EXPECT_DOUBLE_EQ(SweepRadians(0, 2 * kPi), 2 * kPi);
}

TEST(SweptBounds, ArcsByTheExtremePointsTheyPass) {
  const struct {
    ConicArc arc;
    const char* bounds;
  } kCases[] = {
      {Circle(10, 350, 30), "(9.397,-1.736)-(10.000,3.420)"},     // across 0 degrees
      {Circle(10, 80, 20), "(-1.736,9.848)-(1.736,10.000)"},      // across 90
      {Circle(10, 0, 360), "(-10.000,-10.000)-(10.000,10.000)"},  // whole
      {Circle(10, 200, 40), "(-9.397,-8.660)-(-5.000,-3.420)"},   // no extreme point passed
      {Circle(10, 90, 270), "(-10.000,-10.000)-(10.000,10.000)"},
      // An ellipse turned by 45 degrees, whole: sqrt(2^2/2 + 1^2/2) either way.
      {{{0, 0}, {std::sqrt(2.0), std::sqrt(2.0)}, {-std::sqrt(0.5), std::sqrt(0.5)}, 0, 2 * kPi},
       "(-1.581,-1.581)-(1.581,1.581)"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Describe(SweptBounds(c.arc)), c.bounds);
}

TEST(FlattenConic, ChordsWithinTheTolerance) {
  for (double tolerance : {0.5, 0.01, 1e-4}) {
    const ConicArc arc{{3, 4}, {100, 20}, {-5, 25}, 0.3, 5.0};  // an ellipse, turned and sheared
    std::vector<Vec2> chain;
    FlattenConic(arc, tolerance, 1, chain);
    EXPECT_EQ(Point(chain.front()), Point(arc.At(0.3)));
    EXPECT_EQ(Point(chain.back()), Point(arc.At(5.3)));
    // The curve between the chain's points never strays further than the tolerance.
    const double steps = static_cast<double>(chain.size() - 1);
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
      const Vec2 mid = arc.At(0.3 + 5.0 * (k + 0.5) / steps);
      const Vec2 a = chain[k], ab = chain[k + 1] - a;
      EXPECT_LE(std::fabs(Cross(ab, mid - a)) / Length(ab), tolerance) << tolerance;
    }
    EXPECT_LE(chain.size(), 4097u);
  }
}

TEST(BulgeArc, TheCircleThroughBothEnds) {
  const struct {
    Vec2 p, q;
    double bulge;
    const char* arc;  // centre, radius, from, sweep (degrees)
  } kCases[] = {
      {{0, 0}, {10, 0}, 1, "(5.000,0.000) 5.000 180.000 180.000"},  // half circle, below
      {{0, 0}, {10, 0}, -1, "(5.000,0.000) 5.000 0.000 180.000"},   // half circle, above
      {{0, 0}, {2, 0}, std::tan(kPi / 8), "(1.000,1.000) 1.414 225.000 90.000"},  // 90 degrees
      {{0, 0}, {0, 4}, 1, "(0.000,2.000) 2.000 270.000 180.000"},
  };
  for (const auto& c : kCases) {
    ConicArc arc;
    ASSERT_TRUE(BulgeArc(c.p, c.q, c.bulge, arc));
    double from = std::fmod(arc.start * 180 / kPi + 360, 360);
    EXPECT_EQ(Point(arc.centre) + " " + Number(Length(arc.u)) + " " + Number(from) + " " +
                  Number(arc.sweep * 180 / kPi),
              c.arc);
    // Both ends lie on the arc.
    EXPECT_NEAR(Length(arc.At(arc.start) - (c.bulge > 0 ? c.p : c.q)), 0, 1e-9);
    EXPECT_NEAR(Length(arc.At(arc.start + arc.sweep) - (c.bulge > 0 ? c.q : c.p)), 0, 1e-9);
  }
  ConicArc arc;
  EXPECT_FALSE(BulgeArc({0, 0}, {1, 0}, 0, arc));
  EXPECT_FALSE(BulgeArc({1, 1}, {1, 1}, 1, arc));
}

TEST(Ocs, PlanViewOfTheArbitraryAxis) {
  const struct {
    Vec3 extrusion;
    Vec2 point;
    const char* plan;
  } kCases[] = {
      {{0, 0, 1}, {3, 4}, "(3.000,4.000)"},
      {{0, 0, -1}, {3, 4}, "(-3.000,4.000)"},  // mirrored in x
      {{0, 0, 0}, {3, 4}, "(3.000,4.000)"},    // no direction: as (0, 0, 1)
      {{1, 0, 0}, {3, 4}, "(0.000,3.000)"},    // the side view: x along world y
      {{0, 0, 5}, {3, 4}, "(3.000,4.000)"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Point(OcsToPlan(c.extrusion).Apply(c.point)), c.plan);
    if (c.extrusion.x == 0 && c.extrusion.y == 0) {
      const Vec2 back = PlanToOcs(c.extrusion, {OcsToPlan(c.extrusion).Apply(c.point).x,
                                                OcsToPlan(c.extrusion).Apply(c.point).y, 0});
      EXPECT_EQ(Point(back), Point(c.point));
    }
  }
  // The elevation moves a tilted plane only.
  EXPECT_EQ(Point(OcsToPlan({1, 0, 0}, 2).Apply({0, 0})), "(2.000,0.000)");
  EXPECT_EQ(Point(OcsToPlan({0, 0, 1}, 2).Apply({0, 0})), "(0.000,0.000)");
}

TEST(Spline, ClampedEndsAndRationalWeights) {
  SplineCurve cubic{3, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}, {}};
  ASSERT_TRUE(NormaliseSpline(cubic));
  EXPECT_EQ(Point(SplinePoint(cubic, 0)), "(0.000,0.000)");
  EXPECT_EQ(Point(SplinePoint(cubic, 0.5)), "(2.000,1.500)");  // (P0 + 3 P1 + 3 P2 + P3) / 8
  EXPECT_EQ(Point(SplinePoint(cubic, 1)), "(4.000,0.000)");
  // A quarter circle as a rational quadratic: weights 1, cos 45, 1.
  SplineCurve quarter{2, {{1, 0}, {1, 1}, {0, 1}}, {0, 0, 0, 1, 1, 1}, {1, std::sqrt(0.5), 1}};
  ASSERT_TRUE(NormaliseSpline(quarter));
  for (double t : {0.1, 0.25, 0.5, 0.9}) EXPECT_NEAR(Length(SplinePoint(quarter, t)), 1, 1e-12);
  // Knots that do not fit the points become clamped uniform ones; a degree above the points
  // is lowered.
  SplineCurve odd{5, {{0, 0}, {1, 1}, {2, 0}}, {0, 1}, {1, 1}};
  ASSERT_TRUE(NormaliseSpline(odd));
  EXPECT_EQ(odd.degree, 2);
  EXPECT_EQ(odd.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
  EXPECT_TRUE(odd.weights.empty());
  SplineCurve single{3, {{0, 0}}, {}, {}};
  EXPECT_FALSE(NormaliseSpline(single));
}

// The knot span by halving against the walk from the first span, over knot vectors with
// repeated knots (inner and at the ends), parameters on, between and beyond the knots, and
// every span a search may start from.
TEST(Spline, TheKnotSpanByHalvingIsTheWalks) {
  const auto walk = [](const SplineCurve& c, double t) {
    const int n = static_cast<int>(c.points.size());
    int k = c.degree;
    while (k < n - 1 && c.knots[static_cast<size_t>(k + 1)] <= t) ++k;
    return k;
  };
  const struct {
    int degree;
    std::vector<double> knots;
  } kCurves[] = {
      {3, {0, 0, 0, 0, 1, 1, 1, 1}},
      {3, {0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5}},
      {3, {0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 3, 3}},
      {2, {0, 0, 0, 2, 2, 2, 2, 2, 4, 4, 4}},
      {1, {0, 0, 1, 2, 3, 4, 5, 6, 6}},
      {3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // not clamped
      {2, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2}},
  };
  for (const auto& c : kCurves) {
    SplineCurve curve;
    curve.degree = c.degree;
    curve.knots = c.knots;
    curve.points.resize(c.knots.size() - static_cast<size_t>(c.degree) - 1);
    const int n = static_cast<int>(curve.points.size());
    std::vector<double> ts = {-1.0, 1e9};
    for (double u : c.knots) {
      for (double d : {-1e-12, 0.0, 1e-12, 0.25, 0.5}) ts.push_back(u + d);
    }
    for (double t : ts) {
      const int expected = walk(curve, t);
      for (int from = c.degree; from < n; ++from) {
        // A search may start from any span whose knot lies at or before t.
        if (from > c.degree && curve.knots[static_cast<size_t>(from)] > t) break;
        EXPECT_EQ(KnotSpan(curve, t, from), expected)
            << "degree " << c.degree << " t " << t << " from " << from;
      }
    }
  }
}

TEST(PlaneColourOfAci, TheEightColoursByHue) {
  struct Case {
    int aci;
    int plane;
  };
  const Case kCases[] = {
      {1, 2},   {2, 6},   {3, 4},   {4, 5},   {5, 1},  {6, 3},   {7, 7},  {8, 7},   {9, 7},
      {10, 2},  {11, 2},  {18, 2},  {30, 2},  {40, 6}, {50, 6},  {90, 4}, {130, 5}, {150, 1},
      {170, 1}, {210, 3}, {250, 7}, {255, 7}, {0, 7},  {256, 7}, {-1, 7},
  };
  // The pale and dark shades by their hue too, not by the mixed colour nearest in light (83, a
  // pale green of hue 105, the trees of an architect's plan, was yellow); halfway between two
  // hues (30, 90, 150, 210, 270, 330 degrees) the lower plane number.
  const Case kShades[] = {
      {83, 4},  {89, 4}, {21, 2}, {29, 2},  {101, 4}, {111, 4}, {181, 1},
      {199, 1}, {31, 2}, {71, 4}, {151, 1}, {231, 2}, {70, 4},  {190, 1},
  };
  for (const auto& c : kCases) EXPECT_EQ(PlaneColourOfAci(c.aci), c.plane) << c.aci;
  for (const auto& c : kShades) EXPECT_EQ(PlaneColourOfAci(c.aci), c.plane) << c.aci;
}

}  // namespace
}  // namespace mz
