/*
 * Checks that outlines made of lines, conics and cubics are flattened into polylines close enough
 * to the true curves, yet without wasted points. The curve test evaluates each Bézier formula
 * directly and measures how far those points lie from the flattened chords. The other tests use
 * fixed outlines, where the exact corners or the exact point count are known beforehand.
 */
#include "glyphs/outline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace mz::glyphs {
namespace {

using Op = Outline::Op;

double DistanceToSegment(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  // t is the foot of the perpendicular as a fraction of the segment, clamped so that points beyond
  // an end measure to that end. For a = (0, 0), b = (4, 0) and p = (6, 0), 24 / 16 = 1.5 becomes 1
  // and the distance is 2. A segment of zero length takes t = 0, which avoids dividing by zero.
  double t = len2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double DistanceToPolyline(Point p, std::span<const Point> line) {
  double best = INFINITY;
  for (size_t i = 1; i < line.size(); ++i) {
    best = std::min(best, DistanceToSegment(p, line[i - 1], line[i]));
  }
  return best;
}

// A contour of four quadratic pieces (a rounded square, the way TrueType draws an "O") and one
// of two cubic pieces with an S bend.
Outline Curves() {
  Outline o;
  o.ops = {Op::kMove,  Op::kConic, Op::kConic, Op::kConic,
           Op::kConic, Op::kMove,  Op::kCubic, Op::kCubic};
  // A move takes one point, a conic two and a cubic three, so the contours use 9 and 7 points.
  // CurvePieces() repeats these coordinates; change both together.
  o.points = {{1, 0}, {1, 1}, {0, 1},   {-1, 1}, {-1, 0},  {-1, -1}, {0, -1}, {1, -1},
              {1, 0}, {3, 0}, {3.5, 1}, {4, -1}, {4.5, 0}, {4, 2},   {3, 2},  {3, 0}};
  return o;
}

// The exact curve of every piece of Curves(), contour by contour.
std::vector<std::vector<std::function<Point(double)>>> CurvePieces() {
  auto conic = [](Point a, Point c, Point e) {
    return [=](double t) {
      double u = 1 - t;
      return Point{u * u * a.x + 2 * u * t * c.x + t * t * e.x,
                   u * u * a.y + 2 * u * t * c.y + t * t * e.y};
    };
  };
  auto cubic = [](Point a, Point c1, Point c2, Point e) {
    return [=](double t) {
      double u = 1 - t;
      return Point{u * u * u * a.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
                   u * u * u * a.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y};
    };
  };
  return {{conic({1, 0}, {1, 1}, {0, 1}), conic({0, 1}, {-1, 1}, {-1, 0}),
           conic({-1, 0}, {-1, -1}, {0, -1}), conic({0, -1}, {1, -1}, {1, 0})},
          {cubic({3, 0}, {3.5, 1}, {4, -1}, {4.5, 0}), cubic({4.5, 0}, {4, 2}, {3, 2}, {3, 0})}};
}

// The worst error is taken over both contours, at 1001 parameters per piece. Chord error falls
// with the square of the number of chords, so the lower bound of an eighth allows nearly three
// times as many chords as needed.
TEST(FlattenOutline, ChordsStayWithinTheToleranceAndNoFiner) {
  const auto pieces = CurvePieces();
  for (double tolerance : {0.1, 0.01, 1e-3, 1e-5}) {
    Strokes out;
    FlattenOutline(Curves(), tolerance, out);
    ASSERT_EQ(out.size(), 2u) << tolerance;
    double worst = 0;
    for (size_t c = 0; c < 2; ++c) {
      std::span<const Point> line = out[c];
      EXPECT_EQ(line.front(), line.back()) << "closed, tolerance " << tolerance;
      for (const auto& piece : pieces[c]) {
        for (int i = 0; i <= 1000; ++i) {
          worst = std::max(worst, DistanceToPolyline(piece(i / 1000.0), line));
        }
      }
    }
    EXPECT_LE(worst, tolerance) << tolerance;
    EXPECT_GT(worst, tolerance / 8) << "needlessly many chords at " << tolerance;
  }
}

// The lone move to (5, 5) yields no polyline, and the open contour from (7, 7) to (8, 7) stays
// open.
TEST(FlattenOutline, StraightContoursKeepTheirCornersAndLonePointsAreDropped) {
  Outline o;
  o.ops = {Op::kMove, Op::kLine, Op::kLine, Op::kLine, Op::kLine, Op::kMove, Op::kMove, Op::kLine};
  o.points = {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}, {5, 5}, {7, 7}, {8, 7}};
  Strokes out;
  FlattenOutline(o, 0.01, out);
  ASSERT_EQ(out.size(), 2u);
  std::vector<Point> first(out[0].begin(), out[0].end()), second(out[1].begin(), out[1].end());
  EXPECT_EQ(first, (std::vector<Point>{{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}));
  EXPECT_EQ(second, (std::vector<Point>{{7, 7}, {8, 7}}));
}

TEST(FlattenOutline, WorkPerCurveIsBounded) {
  Outline o;
  o.ops = {Op::kMove, Op::kConic, Op::kCubic};
  o.points = {{0, 0}, {1e12, 1e12}, {1, 0}, {-1e12, 1e12}, {1e12, -1e12}, {0, 0}};
  for (double tolerance : {0.0, -1.0, 1e-300}) {
    Strokes out;
    FlattenOutline(o, tolerance, out);
    ASSERT_EQ(out.size(), 1u);
    // One starting point, then both curves split to the cap.
    EXPECT_EQ(out[0].size(), 1u + 2 * kMaxPiecesPerCurve);
  }
}

}  // namespace
}  // namespace mz::glyphs
