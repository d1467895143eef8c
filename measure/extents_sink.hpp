// The sink that measures: the rectangle every shape of the entity model reaches, in drawing
// units (arcs and ellipse arcs by their swept extreme points, texts by their strokes as they are
// placed, fills and bands by their points, a hatch pattern by its boundary).
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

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
  void Band(std::span<const Vec2> left, std::span<const Vec2> right, bool freeStart, bool freeEnd,
            const Pen& pen) override;
  void Dot(Vec2 p, const Pen& pen) override;
  // A hatch pattern is measured by its boundary, which its lines stay within.
  bool TakesPatterns() const override { return false; }

 private:
  void Add(Vec2 p) { bounds_.Add(p); }
  // Points of the text's plane through m; the corners of a rectangle of it.
  void AddPlaced(std::span<const glyphs::Point> points, const Affine& m);
  void AddCorners(const glyphs::Extents& e, const Affine& m);
  // The text laid out, its strokes dropped as they come: its ink's rectangle, and with `hull`
  // the corners of the convex hull of its strokes there.
  glyphs::Extents LayOutInk(const TextRecord& text, std::vector<glyphs::Point>* hull);
  // The ink of the text through m: the corners of its rectangle when m keeps to the axes, else
  // of its hull.
  void AddInk(const TextRecord& text, const Affine& m);

  // The ink of a text laid out at height 1 on its anchor without rotation: the rectangle of its
  // strokes, and the corners of their convex hull once a turned placement asks for them.
  struct TextInk {
    glyphs::Extents box;
    std::vector<glyphs::Point> hull;
    bool hullKnown = false;
  };

  Bounds& bounds_;
  double defaultTextHeight_;
  Affine identity_;
  TextStrokes strokes_;
  // The ink of texts by everything else that shapes them (a drawing repeats its texts: each is
  // laid out once, or twice when a turned one needs its hull); bounded.
  std::unordered_map<std::string, TextInk> ink_;
  size_t inkBytes_ = 0;
  std::string key_;
  std::vector<glyphs::Point> candidates_, sorted_, hull_;  // working storage of the hull
};

}  // namespace mz
