#include "entity/polyline_bands.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mz {

namespace {

// Sides closer to parallel than this (the sine of 1.8 degrees) meet in no sound mitre.
const double kNearParallel = std::sin(kPi / 100.0);

// A segment of the polyline in its own coordinates: half widths at its ends, and for a wide
// straight one the unit normal to its left.
struct Segment {
  Vec2 p, q;
  double bulge = 0.0;  // 0 for a straight segment
  ConicArc arc;        // a segment with a bulge
  double hs = 0.0, he = 0.0;
  Vec2 normal;
  bool Wide() const { return hs > 0.0 || he > 0.0; }
  bool Straight() const { return bulge == 0.0; }
  Vec2 LeftStart() const { return p + normal * hs; }
  Vec2 LeftEnd() const { return q + normal * he; }
  Vec2 RightStart() const { return p - normal * hs; }
  Vec2 RightEnd() const { return q - normal * he; }
};

double HalfWidth(double width) { return std::isfinite(width) && width > 0.0 ? width / 2 : 0.0; }

// Where the lines a0-a1 and b0-b1 meet: false when they are near parallel or the point lies
// further than `limit` from `corner`.
bool Mitre(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1, Vec2 corner, double limit, Vec2& at) {
  const Vec2 d = a1 - a0, e = b1 - b0;
  const double cross = Cross(d, e);
  if (!(cross * cross > kNearParallel * kNearParallel * Dot(d, d) * Dot(e, e))) return false;
  at = a0 + d * (Cross(b0 - a0, e) / cross);
  const Vec2 reach = at - corner;
  return Dot(reach, reach) <= limit * limit && std::isfinite(at.x) && std::isfinite(at.y);
}

bool Close(Vec2 a, Vec2 b) {
  const double scale = 1.0 + std::max(std::max(std::fabs(a.x), std::fabs(a.y)),
                                      std::max(std::fabs(b.x), std::fabs(b.y)));
  return std::fabs(a.x - b.x) <= 1e-9 * scale && std::fabs(a.y - b.y) <= 1e-9 * scale;
}

// The bands and centre lines of one polyline as they are formed.
class Bands {
 public:
  Bands(SceneContext& scene, const Affine& m, const Pen& pen)
      : sink_(scene.Sink()),
        m_(m),
        pen_(pen),
        left_(scene.Work().left),
        right_(scene.Work().right),
        chain_(scene.Work().chain),
        along_(scene.Work().fractions) {
    left_.clear();
    right_.clear();
    chain_.clear();
  }

  // Cross sections in the polyline's coordinates.
  void Section(Vec2 l, Vec2 r) {
    CloseChain();
    left_.push_back(m_.Apply(l));
    right_.push_back(m_.Apply(r));
  }
  bool Open() const { return !left_.empty(); }
  // A new band, unless the last section of the open one is this one (the band goes on).
  void Begin(Vec2 l, Vec2 r, bool freeStart) {
    if (Open()) {
      if (Close(left_.back(), m_.Apply(l)) && Close(right_.back(), m_.Apply(r))) return;
      End(false);
    }
    freeStart_ = freeStart;
    Section(l, r);
  }
  // A band that closes on itself: its first section once more at its end.
  void CloseRing() {
    if (left_.empty()) return;
    left_.push_back(left_.front());
    right_.push_back(right_.front());
    freeStart_ = false;
    End(false);
  }
  void End(bool freeEnd) {
    if (left_.size() >= 2) sink_.Band(left_, right_, freeStart_, freeEnd, pen_);
    left_.clear();
    right_.clear();
  }

  // A segment without width, as its centre line: straight runs as one chain.
  void Narrow(const Segment& s) {
    if (Open()) End(true);
    if (!s.Straight()) {
      CloseChain();
      sink_.Conic(s.arc.Mapped(m_), pen_);
      return;
    }
    if (chain_.empty()) chain_.push_back(m_.Apply(s.p));
    chain_.push_back(m_.Apply(s.q));
  }
  void CloseChain() {
    if (chain_.size() >= 2) sink_.Lines(chain_, pen_);
    chain_.clear();
  }

  // A wide segment with a bulge: sections along its arc, the left side the one to the left of
  // the way the polyline runs (inside a counter-clockwise arc).
  void Arc(const Segment& s, bool freeStart) {
    const ConicArc& arc = s.arc;
    const double radius = Length(arc.u);
    const double outer = radius + std::max(s.hs, s.he);
    const ConicArc rim =
        ConicArc{arc.centre, {outer, 0.0}, {0.0, outer}, arc.start, arc.sweep}.Mapped(m_);
    // The sections at even steps of the arc within the sink's tolerance (a measuring sink's:
    // a hundredth of the radius), and where the outer side reaches furthest in x and y, so the
    // band's points reach as far as its outer side does.
    double tolerance = sink_.Tolerance();
    if (!(tolerance > 0.0)) tolerance = 1e-2 * std::max(Length(rim.u), Length(rim.v));
    const int steps = ConicSteps(rim, tolerance, 4);
    std::vector<double>& at = along_;  // fractions of the arc
    at.clear();
    for (int i = 0; i <= steps; ++i) at.push_back(static_cast<double>(i) / steps);
    for (double extreme : {std::atan2(rim.v.x, rim.u.x), std::atan2(rim.v.y, rim.u.y)}) {
      for (double t : {extreme, extreme + kPi}) {
        const double f = std::remainder(t - arc.start - kPi, kTwoPi) + kPi;
        if (f > 0.0 && f < arc.sweep) at.push_back(f / arc.sweep);
      }
    }
    std::sort(at.begin(), at.end());
    const bool counterClockwise = s.bulge > 0.0;
    for (size_t i = 0; i < at.size(); ++i) {
      // Along the way the polyline runs: from the arc's end for a clockwise segment.
      const double f = counterClockwise ? at[i] : 1.0 - at[at.size() - 1 - i];
      const double t = arc.start + arc.sweep * (counterClockwise ? f : 1.0 - f);
      const double h = s.hs + (s.he - s.hs) * f;
      const Vec2 e{std::cos(t), std::sin(t)};
      const Vec2 inner = arc.centre + e * std::max(radius - h, 0.0);
      const Vec2 outside = arc.centre + e * (radius + h);
      const Vec2 l = counterClockwise ? inner : outside, r = counterClockwise ? outside : inner;
      if (i == 0) {
        Begin(l, r, freeStart);
      } else {
        Section(l, r);
      }
    }
  }

 private:
  ShapeSink& sink_;
  const Affine& m_;
  const Pen& pen_;
  std::vector<Vec2>& left_;
  std::vector<Vec2>& right_;
  std::vector<Vec2>& chain_;
  std::vector<double>& along_;
  bool freeStart_ = true;
};

// The cross section(s) where the wide straight segments a and b meet: one at the mitre of their
// sides, or, where a side has no sound mitre, the end of a and the start of b on that side.
void Join(Bands& bands, const Segment& a, const Segment& b) {
  const double limit = kMiterLimit * std::max(a.he, b.hs);
  Vec2 l, r;
  const bool left = Mitre(a.LeftStart(), a.LeftEnd(), b.LeftStart(), b.LeftEnd(), a.q, limit, l);
  const bool right =
      Mitre(a.RightStart(), a.RightEnd(), b.RightStart(), b.RightEnd(), a.q, limit, r);
  if (left && right) {
    bands.Section(l, r);
    return;
  }
  bands.Section(left ? l : a.LeftEnd(), right ? r : a.RightEnd());
  bands.Section(left ? l : b.LeftStart(), right ? r : b.RightStart());
}

}  // namespace

bool HasWidth(std::span<const Vertex> v, bool closed) {
  const size_t segments = closed ? v.size() : (v.empty() ? 0 : v.size() - 1);
  for (size_t i = 0; i < segments && v.size() >= 2; ++i) {
    if (HalfWidth(v[i].startWidth) > 0.0 || HalfWidth(v[i].endWidth) > 0.0) return true;
  }
  return false;
}

void DrawWideChain(SceneContext& scene, std::span<const Vertex> v, bool closed, const Affine& m,
                   const Pen& pen) {
  // The segments, those of no length left out (the next one starts where they end).
  std::vector<Segment> segments;
  const size_t count = v.size() < 2 ? 0 : (closed ? v.size() : v.size() - 1);
  for (size_t i = 0; i < count; ++i) {
    Segment s;
    s.p = v[i].p;
    s.q = v[i + 1 < v.size() ? i + 1 : 0].p;
    if (s.p.x == s.q.x && s.p.y == s.q.y) continue;
    s.bulge = BulgeArc(s.p, s.q, v[i].bulge, s.arc) ? v[i].bulge : 0.0;
    s.hs = HalfWidth(v[i].startWidth);
    s.he = HalfWidth(v[i].endWidth);
    const Vec2 d = s.q - s.p;
    const double length = Length(d);
    s.normal = {-d.y / length, d.x / length};
    segments.push_back(s);
  }
  if (segments.empty()) return;
  const size_t n = segments.size();
  const auto wideStraight = [&](size_t i) { return segments[i].Wide() && segments[i].Straight(); };
  Bands bands(scene, m, pen);
  // A closed polyline starts where a straight wide run begins, so no run wraps past its end; a
  // ring of wide straight segments only is one band mitred all round.
  size_t first = 0;
  if (closed) {
    while (first < n && wideStraight((first + n - 1) % n)) ++first;
    if (first == n) {
      for (size_t i = 0; i < n; ++i) Join(bands, segments[(i + n - 1) % n], segments[i]);
      bands.CloseRing();
      return;
    }
  }
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (first + k) % n;
    const size_t before = (i + n - 1) % n;
    const Segment& s = segments[i];
    if (!s.Wide()) {
      bands.Narrow(s);
      continue;
    }
    // A band's start is free at the polyline's own start and where it meets a centre line.
    const bool hasBefore = closed || k > 0;
    const bool freeStart = !hasBefore || !segments[before].Wide();
    if (!s.Straight()) {
      bands.Arc(s, freeStart);
      continue;
    }
    if (k > 0 && wideStraight(before)) {
      Join(bands, segments[before], s);
    } else {
      bands.Begin(s.LeftStart(), s.RightStart(), freeStart);
    }
    if (k + 1 == n || !wideStraight((i + 1) % n)) bands.Section(s.LeftEnd(), s.RightEnd());
  }
  bands.End(!closed || !segments[first].Wide());
  bands.CloseChain();
}

}  // namespace mz
