#include "entity/mline_reader.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "entity/mline_styles.hpp"

namespace mz {

namespace {

struct MlineVertex {
  Vec2 p, direction, miter;
  size_t firstRun = 0;  // its elements' runs of parameters: firstRun on
};

// An element's parameters at a vertex (groups 41 after a 74): the distance along the miter to
// the element, then where the element starts and breaks along the segment.
struct Run {
  size_t first = 0, count = 0;  // in the list of values
};

struct Mline {
  std::string_view style;
  double scale = 1.0;
  int justification = 0;  // 0 top, 1 zero, 2 bottom
  int flags = 0;          // 2 closed, 4 no start caps, 8 no end caps
  std::vector<MlineVertex> vertices;
  std::vector<Run> runs;
  std::vector<double> values;
};

Mline ReadGroups(const RecordRef& r) {
  Mline m;
  for (size_t i = 0; i < r.Size(); ++i) {
    const int code = r.Code(i);
    switch (code) {
      case 2:
        m.style = r.Value(i);
        break;
      case 40:
        m.scale = r.Number(i);
        break;
      case 70:
        m.justification = IntOf(r.Number(i));
        break;
      case 71:
        m.flags = IntOf(r.Number(i));
        break;
      case 11:
        m.vertices.push_back({{r.Number(i), 0.0}, {}, {}, m.runs.size()});
        break;
      case 74:
        if (!m.vertices.empty()) m.runs.push_back({m.values.size(), 0});
        break;
      case 41:
        if (!m.vertices.empty() && m.runs.size() > m.vertices.back().firstRun) {
          m.values.push_back(r.Number(i));
          ++m.runs.back().count;
        }
        break;
      default:
        if (m.vertices.empty()) break;
        MlineVertex& v = m.vertices.back();
        if (code == 21) v.p.y = r.Number(i);
        if (code == 12) v.direction.x = r.Number(i);
        if (code == 22) v.direction.y = r.Number(i);
        if (code == 13) v.miter.x = r.Number(i);
        if (code == 23) v.miter.y = r.Number(i);
        break;
    }
  }
  return m;
}

// The pen of a style's colour number and line type name for an MLINE of that look: BYLAYER the
// MLINE's layer's, BYBLOCK the MLINE's own.
Pen PenOf(const Look& look, int colour, std::string_view lineType) {
  Pen pen = look.pen;
  if (colour == 256) {
    pen.aci = look.layer->aci;
  } else if (colour >= 1 && colour <= 255) {
    pen.aci = static_cast<int16_t>(colour);
  }
  if (EqualsNoCase(lineType, "BYLAYER")) {
    pen.lineType = look.layer->continuous ? std::string_view() : look.layer->lineType;
  } else if (EqualsNoCase(lineType, "CONTINUOUS")) {
    pen.lineType = {};
  } else if (!EqualsNoCase(lineType, "BYBLOCK")) {
    pen.lineType = lineType;
  }
  return pen;
}

class MlineDrawing {
 public:
  MlineDrawing(SceneContext& scene, const Entity& entity, const Mline& mline,
               const MlineStyle* style)
      : scene_(scene), look_(entity.look), mline_(mline), style_(style) {
    m_ = scene.ToOutput(entity.frame);
    // The elements: as many as the first vertex places, else the style's.
    const MlineVertex& first = mline.vertices.front();
    const size_t placed =
        (mline.vertices.size() > 1 ? mline.vertices[1].firstRun : mline.runs.size()) -
        first.firstRun;
    elements_ = placed > 0 ? placed : (style != nullptr ? style->elements.size() : 0);
    for (size_t e = 0; e < elements_; ++e) {
      const MlineElement* se = StyleElement(e);
      pens_.push_back(se != nullptr ? PenOf(look_, se->colour, se->lineType) : look_.pen);
    }
  }

  void Draw() {
    if (elements_ == 0) return;
    const size_t n = mline_.vertices.size();
    const bool closed = (mline_.flags & 2) != 0 && n > 2;
    const size_t segments = closed ? n : n - 1;
    // The elements from the lowest offset to the highest, at the first vertex.
    std::vector<size_t> order(elements_);
    for (size_t e = 0; e < elements_; ++e) order[e] = e;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return Offset(0, a) < Offset(0, b); });
    const int flags = style_ != nullptr ? style_->flags : 0;
    if ((flags & MlineStyle::kFill) && n >= 2) Fill(order.front(), order.back(), closed);
    for (size_t s = 0; s < segments; ++s) {
      for (size_t e = 0; e < elements_; ++e) Segment(s, (s + 1) % n, e);
    }
    if (flags & MlineStyle::kMiters) {
      for (size_t k = closed ? 0 : 1; k + (closed ? 0 : 1) < n; ++k) {
        Across(k, order.front(), order.back());
      }
    }
    if (closed || n < 2) return;
    const Vec2 back = Unit(mline_.vertices[1].p - mline_.vertices[0].p) * -1.0;
    const Vec2 ahead = Unit(mline_.vertices[n - 1].p - mline_.vertices[n - 2].p);
    if (!(mline_.flags & 4)) Cap(0, back, flags, order, MlineStyle::kStartSquare);
    if (!(mline_.flags & 8)) Cap(n - 1, ahead, flags >> 4, order, MlineStyle::kStartSquare);
  }

 private:
  const MlineElement* StyleElement(size_t e) const {
    return style_ != nullptr && e < style_->elements.size() ? &style_->elements[e] : nullptr;
  }
  static Vec2 Unit(Vec2 v) {
    const double l = Length(v);
    return l > 0.0 ? v * (1.0 / l) : Vec2{};
  }
  const Run* RunAt(size_t vertex, size_t e) const {
    const size_t first = mline_.vertices[vertex].firstRun;
    const size_t end = vertex + 1 < mline_.vertices.size() ? mline_.vertices[vertex + 1].firstRun
                                                           : mline_.runs.size();
    return first + e < end && mline_.runs[first + e].count > 0 ? &mline_.runs[first + e] : nullptr;
  }
  // The distance along the vertex's miter to element e: as the entity places it, else the
  // style's offset, justified and scaled, over the miter's slant to the segment.
  double Offset(size_t vertex, size_t e) const {
    if (const Run* run = RunAt(vertex, e)) return mline_.values[run->first];
    const MlineElement* se = StyleElement(e);
    if (se == nullptr) return 0.0;
    double shift = 0.0;
    if (mline_.justification != 1) {
      for (size_t k = 0; k < style_->elements.size(); ++k) {
        const double o = style_->elements[k].offset;
        if (k == 0 || (mline_.justification == 0 ? o > shift : o < shift)) shift = o;
      }
    }
    const MlineVertex& v = mline_.vertices[vertex];
    const double slant = Cross(Unit(v.direction), Unit(v.miter));
    const double offset = (se->offset - shift) * mline_.scale;
    return std::fabs(slant) > 1e-9 ? offset / slant : offset;
  }
  Vec2 At(size_t vertex, size_t e) const {
    const MlineVertex& v = mline_.vertices[vertex];
    return v.p + v.miter * Offset(vertex, e);
  }
  void Line(Vec2 a, Vec2 b, const Pen& pen) { scene_.Sink().Line(m_.Apply(a), m_.Apply(b), pen); }

  // Element e from vertex `from` to `to`, without its breaks: the parameters after the first
  // are where it starts, then the ends and starts of its breaks, along the segment.
  void Segment(size_t from, size_t to, size_t e) {
    const Vec2 a = At(from, e), b = At(to, e);
    const double length = Length(b - a);
    const Vec2 along = Unit(b - a);
    const Run* run = RunAt(from, e);
    if (run == nullptr || run->count <= 1 || !(length > 0.0)) {
      Line(a, b, pens_[e]);
      return;
    }
    const std::span<const double> cuts(mline_.values.data() + run->first + 1, run->count - 1);
    for (size_t k = 0; k < cuts.size(); k += 2) {
      const double t0 = std::clamp(cuts[k], 0.0, length);
      const double t1 = k + 1 < cuts.size() ? std::clamp(cuts[k + 1], 0.0, length) : length;
      if (t1 > t0) Line(a + along * t0, a + along * t1, pens_[e]);
    }
  }
  // A line across the elements at a vertex, from the lowest to its middle in that element's
  // pen, on to the highest in the highest's.
  void Across(size_t vertex, size_t low, size_t high) {
    const Vec2 a = At(vertex, low), b = At(vertex, high);
    if (a.x == b.x && a.y == b.y) return;
    const Vec2 middle = (a + b) * 0.5;
    Line(a, middle, pens_[low]);
    Line(middle, b, pens_[high]);
  }
  // A half circle from element `low` to `high` at a vertex, bulging `outward`; halves in each
  // one's pen.
  void Round(size_t vertex, size_t low, size_t high, Vec2 outward) {
    const Vec2 a = At(vertex, low), b = At(vertex, high);
    const double radius = Length(b - a) / 2;
    if (!(radius > 0.0)) return;
    const Vec2 centre = (a + b) * 0.5;
    const Vec2 apex = centre + outward * radius;
    // Each quarter counter-clockwise from the point whose turn to the next is positive.
    const auto quarter = [&](Vec2 p, Vec2 q, const Pen& pen) {
      const Vec2 u = p - centre, w = q - centre;
      const bool ccw = Cross(u, w) > 0.0;
      const ConicArc arc{centre, ccw ? u : w, ccw ? w : u, 0.0, kPi / 2};
      scene_.Sink().Conic(arc.Mapped(m_), pen);
    };
    quarter(a, apex, pens_[low]);
    quarter(apex, b, pens_[high]);
  }
  // The caps at an end vertex by the style's flags of that end (shifted to the start's bits).
  void Cap(size_t vertex, Vec2 outward, int flags, const std::vector<size_t>& order, int square) {
    const size_t low = order.front(), high = order.back();
    if (flags & square) Across(vertex, low, high);
    if (flags & MlineStyle::kStartRound) Round(vertex, low, high, outward);
    if (flags & MlineStyle::kStartInnerArcs) {
      for (size_t k = 1; k + 1 < order.size() - k; ++k) {
        Round(vertex, order[k], order[order.size() - 1 - k], outward);
      }
    }
  }
  // The area between the lowest and the highest element, in the style's fill colour.
  void Fill(size_t low, size_t high, bool closed) {
    std::vector<Vec2>& points = scene_.Work().fill;
    std::vector<size_t>& ends = scene_.Work().loopEnds;
    points.clear();
    ends.clear();
    const size_t n = mline_.vertices.size();
    if (closed) {
      // Two loops, each element's ring: even-odd leaves the inside of the inner one open.
      for (size_t k = 0; k < n; ++k) points.push_back(m_.Apply(At(k, low)));
      ends.push_back(points.size());
      for (size_t k = 0; k < n; ++k) points.push_back(m_.Apply(At(k, high)));
    } else {
      for (size_t k = 0; k < n; ++k) points.push_back(m_.Apply(At(k, low)));
      for (size_t k = n; k-- > 0;) points.push_back(m_.Apply(At(k, high)));
    }
    ends.push_back(points.size());
    scene_.Sink().Fill(points, ends, PenOf(look_, style_->fillColour, "BYBLOCK"));
  }

  SceneContext& scene_;
  const Look& look_;
  const Mline& mline_;
  const MlineStyle* style_;
  Affine m_;
  size_t elements_ = 0;
  std::vector<Pen> pens_;
};

}  // namespace

void ReadMline(SceneContext& scene, const Entity& entity) {
  scene.MeetMline();
  const Mline mline = ReadGroups(entity.record);
  if (mline.vertices.empty()) return;
  const MlineStyle* style = scene.Model().mlineStyles.Find(mline.style);
  MlineDrawing(scene, entity, mline, style).Draw();
}

}  // namespace mz
