#include "glyphs/outline.hpp"

#include <algorithm>
#include <cmath>

namespace mz::glyphs {
namespace {

double Length(double x, double y) { return std::hypot(x, y); }

// Chords for a curve piece whose second derivative never exceeds `bend` in length: uniform steps
// of 1/n stray from the curve by at most bend / (8 n^2).
int PiecesFor(double bend, double tolerance) {
  double n = std::ceil(std::sqrt(bend / (8 * tolerance)));
  if (!(n >= 1)) return 1;
  return static_cast<int>(std::min<double>(n, kMaxPiecesPerCurve));
}

}  // namespace

void FlattenOutline(const Outline& outline, double tolerance, Strokes& out) {
  tolerance = std::max(tolerance, std::ldexp(1.0, -20));
  const std::vector<Point>& pts = outline.points;
  size_t k = 0;
  bool open = false;
  Point pen;
  for (Outline::Op op : outline.ops) {
    switch (op) {
      case Outline::Op::kMove:
        if (open) out.EndPolyline();
        pen = pts[k++];
        out.Add(pen);
        open = true;
        break;
      case Outline::Op::kLine:
        pen = pts[k++];
        out.Add(pen);
        break;
      case Outline::Op::kConic: {
        Point c = pts[k], e = pts[k + 1];
        k += 2;
        // B'' = 2 (P0 - 2 P1 + P2), constant along the piece.
        double bend = 2 * Length(pen.x - 2 * c.x + e.x, pen.y - 2 * c.y + e.y);
        int n = PiecesFor(bend, tolerance);
        for (int i = 1; i < n; ++i) {
          double t = static_cast<double>(i) / n, u = 1 - t;
          out.Add({u * u * pen.x + 2 * u * t * c.x + t * t * e.x,
                   u * u * pen.y + 2 * u * t * c.y + t * t * e.y});
        }
        out.Add(e);
        pen = e;
        break;
      }
      case Outline::Op::kCubic: {
        Point c1 = pts[k], c2 = pts[k + 1], e = pts[k + 2];
        k += 3;
        // B'' = 6 ((1 - t) (P0 - 2 P1 + P2) + t (P1 - 2 P2 + P3)): largest at an end.
        double bend = 6 * std::max(Length(pen.x - 2 * c1.x + c2.x, pen.y - 2 * c1.y + c2.y),
                                   Length(c1.x - 2 * c2.x + e.x, c1.y - 2 * c2.y + e.y));
        int n = PiecesFor(bend, tolerance);
        for (int i = 1; i < n; ++i) {
          double t = static_cast<double>(i) / n, u = 1 - t;
          double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          out.Add({a * pen.x + b * c1.x + c * c2.x + d * e.x,
                   a * pen.y + b * c1.y + c * c2.y + d * e.y});
        }
        out.Add(e);
        pen = e;
        break;
      }
    }
  }
  if (open) out.EndPolyline();
}

}  // namespace mz::glyphs
