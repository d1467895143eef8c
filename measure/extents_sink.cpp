#include "measure/extents_sink.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace mz {

namespace {

// The text ink kept at most: beyond it the cache starts again.
constexpr size_t kMaxInkBytes = size_t{1} << 20;
constexpr size_t kMaxInkEntries = 1 << 14;
// A text longer than this is measured each time it comes, not kept: its key alone would be as
// long as the text.
constexpr size_t kMaxKeptText = kMaxInkBytes / 64;
constexpr double kRadiansPerDegree = kPi / 180.0;

bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The measure needs a text's ink only: its strokes are dropped as they come.
class DropStrokes final : public glyphs::StrokeReceiver {
 public:
  void Take(const glyphs::Strokes&) override {}
};

template <typename T>
void Append(std::string& key, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  key.append(bytes, sizeof value);
}

// Whether the map keeps lines along the axes along the axes (scalings, mirrors and quarter turns,
// the rounding of a turn's sine and cosine aside): the corners of a rectangle then bound exactly
// what the rectangle bounds.
bool KeepsAxes(const Affine& m) {
  const double tiny = 1e-12 * (std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.c) + std::fabs(m.d));
  return (std::fabs(m.b) <= tiny && std::fabs(m.c) <= tiny) ||
         (std::fabs(m.a) <= tiny && std::fabs(m.d) <= tiny);
}

// z of the cross product of (b - a) and (c - a): positive when a, b, c turn counter-clockwise.
double Turn(glyphs::Point a, glyphs::Point b, glyphs::Point c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The corners of the convex hull of the points (Andrew's monotone chain), counter-clockwise; a
// single point or a segment's ends when that is all they span. Points that are not finite are
// left out, and so are those inside the octagon of the extreme points in x, y, x + y and x - y,
// which are no corners (most points of a text, before the sort). `sorted` is working storage.
void ConvexHull(std::span<const glyphs::Point> points, std::vector<glyphs::Point>& sorted,
                std::vector<glyphs::Point>& hull) {
  using glyphs::Point;
  // The extreme points by direction, counter-clockwise from below: -y, x - y, x, x + y, y,
  // y - x, -x, -x - y.
  Point extreme[8];
  double reach[8];
  for (double& r : reach) r = -std::numeric_limits<double>::infinity();
  bool any = false;
  for (Point p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const double along[8] = {-p.y, p.x - p.y, p.x, p.x + p.y, p.y, p.y - p.x, -p.x, -p.x - p.y};
    for (int k = 0; k < 8; ++k) {
      const bool further = along[k] > reach[k];
      reach[k] = further ? along[k] : reach[k];
      extreme[k] = further ? p : extreme[k];
    }
    any = true;
  }
  hull.clear();
  if (!any) return;
  const auto inOctagon = [&](Point p) {
    for (int k = 0; k < 8; ++k) {
      const Point from = extreme[k], to = extreme[(k + 1) % 8];
      if (from == to) continue;
      if (Turn(from, to, p) <= 0.0) return false;
    }
    return true;
  };
  // A rectangle inside the octagon, when its corners are, answers for most points at once.
  const double left = std::max({extreme[5].x, extreme[6].x, extreme[7].x});
  const double right = std::min({extreme[1].x, extreme[2].x, extreme[3].x});
  const double bottom = std::max({extreme[7].y, extreme[0].y, extreme[1].y});
  const double top = std::min({extreme[3].y, extreme[4].y, extreme[5].y});
  const bool box = left < right && bottom < top && inOctagon({left, bottom}) &&
                   inOctagon({right, bottom}) && inOctagon({right, top}) && inOctagon({left, top});
  sorted.clear();
  for (Point p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (box && p.x > left && p.x < right && p.y > bottom && p.y < top) continue;
    if (!inOctagon(p)) sorted.push_back(p);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.size() < 3) {
    hull.assign(sorted.begin(), sorted.end());
    return;
  }
  hull.resize(2 * sorted.size());
  size_t k = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {  // the lower chain
    while (k >= 2 && Turn(hull[k - 2], hull[k - 1], sorted[i]) <= 0.0) --k;
    hull[k++] = sorted[i];
  }
  for (size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {  // the upper chain
    while (k >= lower && Turn(hull[k - 2], hull[k - 1], sorted[i]) <= 0.0) --k;
    hull[k++] = sorted[i];
  }
  hull.resize(k - 1);  // the last point is the first
}

// The hull of a text's strokes, batch by batch as the layout hands them over: the hull so far and
// the batch's points make the next one.
class HullOfStrokes final : public glyphs::StrokeReceiver {
 public:
  HullOfStrokes(std::vector<glyphs::Point>& hull, std::vector<glyphs::Point>& candidates,
                std::vector<glyphs::Point>& sorted)
      : hull_(hull), candidates_(candidates), sorted_(sorted) {
    hull_.clear();
  }
  void Take(const glyphs::Strokes& batch) override {
    const std::span<const glyphs::Point> points = batch.AllPoints();
    candidates_.assign(hull_.begin(), hull_.end());
    candidates_.insert(candidates_.end(), points.begin(), points.end());
    ConvexHull(candidates_, sorted_, hull_);
  }

 private:
  std::vector<glyphs::Point>& hull_;
  std::vector<glyphs::Point>& candidates_;
  std::vector<glyphs::Point>& sorted_;
};

}  // namespace

void ExtentsSink::Line(Vec2 a, Vec2 b, const Pen&) {
  Add(a);
  Add(b);
}

void ExtentsSink::Lines(std::span<const Vec2> points, const Pen&) {
  for (Vec2 p : points) Add(p);
}

void ExtentsSink::Conic(const ConicArc& arc, const Pen&) { bounds_.Add(SweptBounds(arc)); }

void ExtentsSink::Curve(std::span<const Vec2> points, const Pen&) {
  for (Vec2 p : points) Add(p);
}

void ExtentsSink::AddPlaced(std::span<const glyphs::Point> points, const Affine& m) {
  for (glyphs::Point p : points) Add(m.Apply({p.x, p.y}));
}

void ExtentsSink::AddCorners(const glyphs::Extents& e, const Affine& m) {
  if (e.Empty()) return;
  Add(m.Apply({e.minX, e.minY}));
  Add(m.Apply({e.minX, e.maxY}));
  Add(m.Apply({e.maxX, e.maxY}));
  Add(m.Apply({e.maxX, e.minY}));
}

glyphs::Extents ExtentsSink::LayOutInk(const TextRecord& text, std::vector<glyphs::Point>* hull) {
  if (hull == nullptr) {
    DropStrokes drop;
    return strokes_.LayOut(text, 0.0, 0.0, &drop).ink;
  }
  HullOfStrokes receiver(*hull, candidates_, sorted_);
  return strokes_.LayOut(text, 0.0, 0.0, &receiver).ink;
}

void ExtentsSink::AddInk(const TextRecord& text, const Affine& m) {
  if (KeepsAxes(m)) {
    AddCorners(LayOutInk(text, nullptr), m);
  } else {
    LayOutInk(text, &hull_);
    AddPlaced(hull_, m);
  }
}

// A text is measured by the ink of its strokes (laid out at the layout's own tolerance, a
// hundredth of the height) as they are placed: the corners of the strokes' rectangle where the
// text and its map keep to the axes, else the corners of their convex hull, turned, slanted and
// placed with the text, which reach what the placed glyphs reach at any angle and through any
// map.
void ExtentsSink::Text(const TextRecord& text, const Affine& toOutput) {
  const double height = text.height > 0.0 ? text.height : defaultTextHeight_;
  if (!(height > 0.0) || !std::isfinite(height)) return;
  const bool mtext = text.kind == TextKind::kMText;
  const int horizontal = text.horizontal >= 0 && text.horizontal <= 5 ? text.horizontal : 0;
  const int vertical = text.vertical >= 0 && text.vertical <= 3 ? text.vertical : 0;
  // Aligned and fit texts take their size from their two points: each is laid out as it stands.
  const bool shapedByPoints = !mtext && (horizontal == 3 || horizontal == 5);
  const bool finite = Finite(text.insert) && Finite(text.align) && std::isfinite(text.rotation) &&
                      std::isfinite(text.oblique) && std::isfinite(text.widthFactor) &&
                      std::isfinite(text.boxWidth) && std::isfinite(text.lineSpacing);
  if (shapedByPoints || !finite) {
    TextRecord placed = text;
    placed.height = height;
    AddInk(placed, toOutput);
    return;
  }
  // The anchor: an MTEXT's insertion point; a TEXT's second point unless it is left on its
  // base line (or has none), as the glyph layout places it.
  const bool onSecond = !mtext && (horizontal != 0 || vertical != 0) && text.hasAlign;
  const Vec2 anchor = onSecond ? text.align : text.insert;
  const Affine m = toOutput.After(Affine::Translation(anchor.x, anchor.y))
                       .After(Affine::Rotation(text.rotation * kRadiansPerDegree))
                       .After(Affine::Scaling(height, height));
  const bool keepsAxes = KeepsAxes(m);
  // The text at height 1 on its anchor without rotation.
  TextRecord unit = text;
  unit.insert = unit.align = {0.0, 0.0};
  unit.height = 1.0;
  unit.rotation = 0.0;
  unit.boxWidth = text.boxWidth / height;
  if (text.text.size() > kMaxKeptText) {
    AddInk(unit, m);
    return;
  }
  // Everything that shapes the text at height 1.
  key_.clear();
  Append(key_, static_cast<uint8_t>(text.kind));
  Append(key_, static_cast<uint8_t>(text.coding));
  if (mtext) {
    Append(key_, text.attachment);
    Append(key_, text.boxWidth / height);
    Append(key_, text.lineSpacing);
  } else {
    Append(key_, horizontal);
    Append(key_, vertical);
    Append(key_, text.generation);
    Append(key_, text.widthFactor);
    Append(key_, text.oblique);
  }
  key_.append(text.text);
  auto it = ink_.find(key_);
  if (it == ink_.end()) {
    if (ink_.size() >= kMaxInkEntries || inkBytes_ + key_.size() > kMaxInkBytes) {
      ink_.clear();
      inkBytes_ = 0;
    }
    TextInk entry;
    entry.hullKnown = !keepsAxes;
    entry.box = LayOutInk(unit, entry.hullKnown ? &entry.hull : nullptr);
    inkBytes_ += key_.size() + sizeof(TextInk) + entry.hull.size() * sizeof(glyphs::Point);
    it = ink_.emplace(key_, std::move(entry)).first;
  } else if (!keepsAxes && !it->second.hullKnown) {
    TextInk& ink = it->second;
    LayOutInk(unit, &ink.hull);
    ink.hullKnown = true;
    inkBytes_ += ink.hull.size() * sizeof(glyphs::Point);
  }
  if (keepsAxes) {
    AddCorners(it->second.box, m);
  } else {
    AddPlaced(it->second.hull, m);
  }
}

void ExtentsSink::Fill(std::span<const Vec2> points, std::span<const size_t>, const Pen&) {
  for (Vec2 p : points) Add(p);
}

void ExtentsSink::Band(std::span<const Vec2> left, std::span<const Vec2> right, bool, bool,
                       const Pen&) {
  for (Vec2 p : left) Add(p);
  for (Vec2 p : right) Add(p);
}

void ExtentsSink::Dot(Vec2 p, const Pen&) { Add(p); }

}  // namespace mz
