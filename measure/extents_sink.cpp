#include "measure/extents_sink.hpp"

#include <cmath>
#include <cstring>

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

void ExtentsSink::AddCorners(const glyphs::Extents& e, const Affine& m) {
  if (e.Empty()) return;
  Add(m.Apply({e.minX, e.minY}));
  Add(m.Apply({e.minX, e.maxY}));
  Add(m.Apply({e.maxX, e.maxY}));
  Add(m.Apply({e.maxX, e.minY}));
}

// A text is measured by the extents of its strokes in its own plane (at the layout's own
// tolerance, a hundredth of the height): the corners of that rectangle, turned and placed with
// the text. Upright and quarter-turned texts measure exactly what they draw; others a little
// more.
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
    DropStrokes drop;
    const glyphs::TextShape& shape = strokes_.LayOut(placed, 0.0, 0.0, &drop);
    AddCorners(shape.ink, toOutput);
    return;
  }
  // The anchor: an MTEXT's insertion point; a TEXT's second point unless it is left on its
  // base line (or has none), as the glyph layout places it.
  const bool onSecond = !mtext && (horizontal != 0 || vertical != 0) && text.hasAlign;
  const Vec2 anchor = onSecond ? text.align : text.insert;
  const Affine place = Affine::Translation(anchor.x, anchor.y)
                           .After(Affine::Rotation(text.rotation * kRadiansPerDegree))
                           .After(Affine::Scaling(height, height));
  // The text at height 1 on its anchor without rotation.
  const auto unitInk = [&] {
    TextRecord unit = text;
    unit.insert = unit.align = {0.0, 0.0};
    unit.height = 1.0;
    unit.rotation = 0.0;
    unit.boxWidth = text.boxWidth / height;
    DropStrokes drop;
    return strokes_.LayOut(unit, 0.0, 0.0, &drop).ink;
  };
  if (text.text.size() > kMaxKeptText) {
    AddCorners(unitInk(), toOutput.After(place));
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
    const glyphs::Extents ink = unitInk();
    if (ink_.size() >= kMaxInkEntries || inkBytes_ + key_.size() > kMaxInkBytes) {
      ink_.clear();
      inkBytes_ = 0;
    }
    inkBytes_ += key_.size() + sizeof(glyphs::Extents);
    it = ink_.emplace(key_, ink).first;
  }
  AddCorners(it->second, toOutput.After(place));
}

// A fill lies inside its outline, which is measured as lines, arcs and curves.
void ExtentsSink::Fill(std::span<const Vec2>, std::span<const size_t>, const Pen&) {}

void ExtentsSink::Dot(Vec2 p, const Pen&) { Add(p); }

}  // namespace mz
