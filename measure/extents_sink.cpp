#include "measure/extents_sink.hpp"

namespace mz {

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

void ExtentsSink::Text(const TextRecord& text, const Affine& toOutput) {
  LayOutText(text, defaultTextHeight_, layout_);
  for (const TextLine& line : layout_.lines) {
    const Vec2 base = line.along * line.width, up = line.up * line.height;
    Add(toOutput.Apply(line.origin));
    Add(toOutput.Apply(line.origin + base));
    Add(toOutput.Apply(line.origin + up));
    Add(toOutput.Apply(line.origin + base + up));
  }
}

// A fill lies inside its outline, which is measured as lines, arcs and curves.
void ExtentsSink::Fill(std::span<const Vec2>, std::span<const size_t>, const Pen&) {}

void ExtentsSink::Dot(Vec2 p, const Pen&) { Add(p); }

}  // namespace mz
