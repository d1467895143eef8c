// Points, affine maps, bounding extents and polylines of the glyph engine. Polylines live in one
// flat buffer so that laying out a text into a reused `Strokes` allocates nothing once the
// buffer has grown.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace mz::glyphs {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The smallest axis-parallel rectangle around the points added; empty before the first one.
struct Extents {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  bool Empty() const { return minX > maxX; }
  void Add(Point p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
};

// x' = a x + b y + tx, y' = c x + d y + ty.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point operator()(Point p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  bool Finite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(tx) && std::isfinite(ty);
  }
};

// `outer` after `inner`.
inline Affine Compose(const Affine& outer, const Affine& inner) {
  return {outer.a * inner.a + outer.b * inner.c,
          outer.a * inner.b + outer.b * inner.d,
          outer.c * inner.a + outer.d * inner.c,
          outer.c * inner.b + outer.d * inner.d,
          outer.a * inner.tx + outer.b * inner.ty + outer.tx,
          outer.c * inner.tx + outer.d * inner.ty + outer.ty};
}

// A list of polylines, each a run of points; a closed contour repeats its first point at the end.
class Strokes {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::span<const Point> operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return {points_.data() + begin, ends_[i] - begin};
  }
  // Every point of every polyline, in order.
  std::span<const Point> AllPoints() const { return points_; }

  class Iterator {
   public:
    Iterator(const Strokes* s, size_t i) : s_(s), i_(i) {}
    std::span<const Point> operator*() const { return (*s_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }

   private:
    const Strokes* s_;
    size_t i_;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  void clear() {
    points_.clear();
    ends_.clear();
  }
  // Adds points to the polyline being built; EndPolyline closes it off (a run of fewer than two
  // points is dropped: it draws nothing).
  void Add(Point p) { points_.push_back(p); }
  void EndPolyline() {
    size_t begin = ends_.empty() ? 0 : ends_.back();
    if (points_.size() - begin < 2) {
      points_.resize(begin);
      return;
    }
    ends_.push_back(points_.size());
  }

 private:
  std::vector<Point> points_;
  std::vector<size_t> ends_;  // one past the last point of each polyline
};

}  // namespace mz::glyphs
