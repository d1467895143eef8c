// The sink that measures: the rectangle every shape of the entity model reaches, in drawing
// units (arcs and ellipse arcs by their swept extreme points, texts by the rectangle their
// strokes fill, in the text's own directions).
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

#include "entity/scene.hpp"

namespace mz {

class ExtentsSink final : public ShapeSink {
 public:
  ExtentsSink(Bounds& bounds, double defaultTextHeight)
      : bounds_(bounds), defaultTextHeight_(defaultTextHeight) {}
  const Affine& Output() const override { return identity_; }
  double Tolerance() const override { return 0.0; }
  void Line(Vec2 a, Vec2 b, const Pen& pen) override;
  void Lines(std::span<const Vec2> points, const Pen& pen) override;
  void Conic(const ConicArc& arc, const Pen& pen) override;
  void Curve(std::span<const Vec2> points, const Pen& pen) override;
  void Text(const TextRecord& text, const Affine& toOutput) override;
  void Fill(std::span<const Vec2> points, std::span<const size_t> loopEnds,
            const Pen& pen) override;
  void Dot(Vec2 p, const Pen& pen) override;

 private:
  void Add(Vec2 p) { bounds_.Add(p); }
  // The corners of a rectangle of the text's plane through m.
  void AddCorners(const glyphs::Extents& e, const Affine& m);

  Bounds& bounds_;
  double defaultTextHeight_;
  Affine identity_;
  TextStrokes strokes_;
  // The ink of texts laid out at height 1 on their anchor without rotation, by everything else
  // that shapes them (a drawing repeats its texts: each is laid out once); bounded.
  std::unordered_map<std::string, glyphs::Extents> ink_;
  size_t inkBytes_ = 0;
  std::string key_;
};

}  // namespace mz
