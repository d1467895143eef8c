/*
 * Turns SOLID, TRACE, 3DFACE and LEADER records into lines and fills on the scene's sink. Each
 * reader first gathers its groups in one pass over the record, then maps the points through the
 * entity's frame to the output and draws with the resolved pen. SOLID corners lie in the entity's
 * own tilted system and pass through InOcs as well, while 3DFACE and LEADER points use the frame's
 * map directly.
 */
#include "entity/solid_readers.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "entity/polyline_readers.hpp"

namespace mz {

void ReadSolid(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
  Vec2 corner[4];
  bool hasFourth = false;
  double z = 0.0;
  for (size_t i = 0; i < r.Size(); ++i) {
    const int code = r.Code(i);
    // Groups 10 to 13 and 20 to 23 index the corners, so 12 and 22 fill corner[2].
    if (code >= 10 && code <= 13) corner[code - 10].x = r.Number(i);
    if (code >= 20 && code <= 23) corner[code - 20].y = r.Number(i);
    if (code == 13) hasFourth = true;
    // Height moves the plan position only when the extrusion is tilted, so otherwise z stays 0.
    if (code == 30 && Tilted(look.extrusion)) z = r.Number(i);
  }
  if (!hasFourth) corner[3] = corner[2];
  const Affine m = InOcs(scene.ToOutput(frame), look.extrusion, z);
  // The format's corner order: 1, 2, 4, 3.
  Vec2 p[4] = {m.Apply(corner[0]), m.Apply(corner[1]), m.Apply(corner[3]), m.Apply(corner[2])};
  const bool triangle = corner[2].x == corner[3].x && corner[2].y == corner[3].y;
  const size_t n = triangle ? 3 : 4;
  if (triangle) p[2] = p[3];
  // The modulo closes the outline: with n = 4, the last side runs from p[3] to p[0].
  for (size_t k = 0; k < n; ++k) scene.Sink().Line(p[k], p[(k + 1) % n], look.pen);
  const size_t ends[1] = {n};
  scene.Sink().Fill(std::span<const Vec2>(p, n), ends, look.pen);
}

void ReadFace(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
  Vec2 corner[4];
  bool hasFourth = false;
  int flags = 0;
  for (size_t i = 0; i < r.Size(); ++i) {
    const int code = r.Code(i);
    if (code >= 10 && code <= 13) corner[code - 10].x = r.Number(i);
    if (code >= 20 && code <= 23) corner[code - 20].y = r.Number(i);
    if (code == 13) hasFourth = true;
    if (code == 70) flags = IntOf(r.Number(i));
  }
  if (!hasFourth) corner[3] = corner[2];
  const Affine m = scene.ToOutput(frame);
  for (int k = 0; k < 4; ++k) {
    // Bit k hides the edge from corner k to the next: flags 5 hides the first and third edges.
    if (flags & (1 << k)) continue;  // an invisible edge
    const Vec2 a = corner[k], b = corner[(k + 1) % 4];
    // With the third corner repeated, the edge k = 2 has no length and is skipped; k = 3 then
    // draws the closing side.
    if (a.x == b.x && a.y == b.y) continue;
    scene.Sink().Line(m.Apply(a), m.Apply(b), look.pen);
  }
}

void ReadLeader(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
  std::vector<Vertex>& vertices = scene.Work().vertices;
  vertices.clear();
  bool arrow = true;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 10:
        vertices.push_back({{r.Number(i), 0.0}, 0.0});
        break;
      case 20:
        // A y that comes before any x has no vertex to belong to and is dropped.
        if (!vertices.empty()) vertices.back().p.y = r.Number(i);
        break;
      case 71:
        arrow = r.Number(i) != 0.0;
        break;
      default:
        break;
    }
  }
  const Affine m = scene.ToOutput(frame);
  DrawChain(scene, vertices, false, m, look.pen);
  if (!arrow || vertices.size() < 2) return;
  // The arrow head: a triangle at the first vertex, pointing along the first segment.
  const Vec2 tip = vertices[0].p, next = vertices[1].p;
  const double length = Length(next - tip);
  if (!(length > 0.0)) return;
  const double textHeight = scene.DefaultTextHeight();
  // The head takes at most half the first segment: text height 2.5 on a segment of 3 gives 1.5,
  // and without a text height it is 0.75.
  const double size = textHeight > 0.0 ? std::min(textHeight, length / 2) : length / 4;
  DrawFilledArrow(scene, m, tip, (next - tip) * (1.0 / length), size, look.pen);
}

void DrawFilledArrow(SceneContext& scene, const Affine& m, Vec2 tip, Vec2 along, double size,
                     const Pen& pen) {
  // A sixth of the size to each side of the axis: size 3 gives a base 1 wide.
  const Vec2 across{-along.y * size / 6, along.x * size / 6};
  const Vec2 base = tip + along * size;
  Vec2 p[3] = {m.Apply(tip), m.Apply(base + across), m.Apply(base - across)};
  for (int k = 0; k < 3; ++k) scene.Sink().Line(p[k], p[(k + 1) % 3], pen);
  const size_t ends[1] = {3};
  scene.Sink().Fill(std::span<const Vec2>(p, 3), ends, pen);
}

}  // namespace mz
