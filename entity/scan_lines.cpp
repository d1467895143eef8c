/*
 * Cuts loops of points by parallel lines in one sweep. Start turns the loops into edges measured
 * along and across the lines, sorted by lower end. Spans moves them into an active list as v grows
 * and drops those passed, so v must not go back until the next Start.
 */
#include "entity/scan_lines.hpp"

#include <algorithm>
#include <cmath>

namespace mz {

void LineScanner::Start(std::span<const Vec2> points, std::span<const size_t> loopEnds,
                        Vec2 along) {
  along_ = along;
  edges_.clear();
  active_.clear();
  next_ = 0;
  low_ = 1.0;
  high_ = 0.0;
  bool any = false;
  size_t begin = 0;
  for (size_t end : loopEnds) {
    end = std::min(end, points.size());
    bool finite = begin < end;
    for (size_t i = begin; i < end && finite; ++i) {
      finite = std::isfinite(points[i].x) && std::isfinite(points[i].y);
    }
    if (finite) {
      for (size_t i = begin; i < end; ++i) {
        const Vec2 a = points[i], b = points[i + 1 < end ? i + 1 : begin];
        const double va = Cross(along, a), vb = Cross(along, b);
        const double ua = Dot(along, a), ub = Dot(along, b);
        if (!any) {
          low_ = high_ = va;
          any = true;
        }
        low_ = std::min(low_, va);
        high_ = std::max(high_, va);
        if (va == vb) continue;  // along the lines: met by none
        const bool up = va < vb;
        Edge e;
        e.v0 = up ? va : vb;
        e.v1 = up ? vb : va;
        e.u0 = up ? ua : ub;
        // With along (1, 0), the edge from (0, 0) to (4, 2) has u0 = 0 and run = 2, so line v = 1
        // crosses it at u = 2.
        e.run = ((up ? ub : ua) - e.u0) / (e.v1 - e.v0);
        edges_.push_back(e);
      }
    }
    begin = std::max(begin, end);
  }
  std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.v0 < b.v0; });
}

void LineScanner::Spans(double v, std::vector<Crossing>& spans) {
  spans.clear();
  while (next_ < edges_.size() && edges_[next_].v0 <= v) active_.push_back(edges_[next_++]);
  size_t kept = 0;
  for (const Edge& e : active_) {
    if (e.v1 <= v) continue;  // passed: no later line meets it
    active_[kept++] = e;
    if (e.v0 <= v) spans.push_back({e.u0 + (v - e.v0) * e.run, e.run});
  }
  active_.resize(kept);
  std::sort(spans.begin(), spans.end(),
            [](const Crossing& a, const Crossing& b) { return a.u < b.u; });
  if (spans.size() % 2 != 0) spans.pop_back();  // only for a line beyond finite numbers
}

}  // namespace mz
