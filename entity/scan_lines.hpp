// Loops of points cut by parallel lines: the spans of each line that lie inside the loops by the
// even-odd rule, the lines taken in order across them. The pen strokes that fill an area on paper
// and the lines of a hatch pattern are such spans. The edges are sorted once across the lines,
// so a run of lines costs the edges each line meets, not every edge of the loops each time.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "entity/geometry.hpp"

namespace mz {

// Where a line crosses an edge: the place along the line, and how far along it the edge moves
// for a unit across (0 for an edge square to the line).
struct Crossing {
  double u = 0.0;
  double run = 0.0;
};

class LineScanner {
 public:
  // The loops (loopEnds: the end of each loop, each closed back to its first point) seen with
  // the lines running along `along`, a unit vector: a point p lies at u = Dot(along, p) along
  // line v = Cross(along, p). Loops with a point that is not finite are left out.
  void Start(std::span<const Vec2> points, std::span<const size_t> loopEnds, Vec2 along);
  // The lines the loops reach: from Low() to High() (Low() > High(): none).
  double Low() const { return low_; }
  double High() const { return high_; }
  // The spans of line v as pairs of crossings, from and to, ascending along the line. The lines
  // come in ascending v; an edge counts from its lower end up to, not including, its upper.
  void Spans(double v, std::vector<Crossing>& spans);
  // The point at u along line v.
  Vec2 PointAt(double u, double v) const {
    return {along_.x * u - along_.y * v, along_.y * u + along_.x * v};
  }

 private:
  struct Edge {
    double v0 = 0.0, v1 = 0.0;  // v0 < v1
    double u0 = 0.0;            // u at v0
    double run = 0.0;           // du / dv
  };
  std::vector<Edge> edges_;  // by v0
  std::vector<Edge> active_;
  size_t next_ = 0;
  Vec2 along_{1.0, 0.0};
  double low_ = 1.0, high_ = 0.0;
};

}  // namespace mz
