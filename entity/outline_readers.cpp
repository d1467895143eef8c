#include "entity/outline_readers.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mz {

namespace {

// An edge between two vertices of a mesh, the lower index first, as one number.
uint64_t EdgeKey(int64_t a, int64_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | static_cast<uint64_t>(b);
}

// An IMAGE or a WIPEOUT: its frame through the pixel vectors. The boundary's points are pixel
// coordinates from the image's top left corner, y downward, pixel centres whole.
void ReadFrame(SceneContext& scene, const Entity& entity, bool clipAlways) {
  const RecordRef& r = entity.record;
  std::vector<Vec2>& points = scene.Work().points;
  points.clear();
  Vec2 insert, u, v, size;
  bool clipped = false;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 10:
        insert.x = r.Number(i);
        break;
      case 20:
        insert.y = r.Number(i);
        break;
      case 11:
        u.x = r.Number(i);
        break;
      case 21:
        u.y = r.Number(i);
        break;
      case 12:
        v.x = r.Number(i);
        break;
      case 22:
        v.y = r.Number(i);
        break;
      case 13:
        size.x = r.Number(i);
        break;
      case 23:
        size.y = r.Number(i);
        break;
      case 280:
        clipped = r.Number(i) != 0.0;
        break;
      case 14:
        points.push_back({r.Number(i), 0.0});
        break;
      case 24:
        if (!points.empty()) points.back().y = r.Number(i);
        break;
      default:
        break;
    }
  }
  if (!(clipped || clipAlways) || points.size() < 2) {
    points.assign({{-0.5, -0.5}, {size.x - 0.5, size.y - 0.5}});
  }
  if (points.size() == 2) {  // a rectangle by two corners
    const Vec2 p = points[0], q = points[1];
    points.assign({p, {q.x, p.y}, q, {p.x, q.y}});
  }
  if (points.front().x != points.back().x || points.front().y != points.back().y) {
    points.push_back(points.front());
  }
  const Affine m = scene.ToOutput(entity.frame);
  for (Vec2& p : points) p = m.Apply(insert + u * (p.x + 0.5) + v * (size.y - p.y - 0.5));
  scene.Sink().Lines(points, entity.look.pen);
}

}  // namespace

void ReadMesh(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  std::vector<Vec2>& vertices = scene.Work().points;
  std::vector<double>& indices = scene.Work().values;
  vertices.clear();
  indices.clear();
  // Group 92 opens the vertices, 93 the face list (each face its count, then its vertices),
  // 94 the edge list (pairs); each list's entries are its 90 groups.
  enum class List { kNone, kVertices, kFaces, kEdges } list = List::kNone;
  size_t facesEnd = 0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 92:
        list = List::kVertices;
        break;
      case 93:
        list = List::kFaces;
        break;
      case 94:
        facesEnd = indices.size();
        list = List::kEdges;
        break;
      case 95:
        list = List::kNone;
        break;
      case 10:
        if (list == List::kVertices) vertices.push_back({r.Number(i), 0.0});
        break;
      case 20:
        if (list == List::kVertices && !vertices.empty()) vertices.back().y = r.Number(i);
        break;
      case 90:
        if (list == List::kFaces || list == List::kEdges) indices.push_back(r.Number(i));
        break;
      default:
        break;
    }
  }
  if (list == List::kFaces) facesEnd = indices.size();
  // Every edge once: those of the faces and those the edge list names.
  std::vector<uint64_t> edges;
  const auto vertex = [&](double v) -> int64_t {
    return v >= 0.0 && v < static_cast<double>(vertices.size()) ? static_cast<int64_t>(v) : -1;
  };
  const auto add = [&](double a, double b) {
    const int64_t p = vertex(a), q = vertex(b);
    if (p >= 0 && q >= 0 && p != q) edges.push_back(EdgeKey(p, q));
  };
  for (size_t at = 0; at < facesEnd;) {
    const int count = IntOf(indices[at]);
    if (count <= 0 || static_cast<size_t>(count) > facesEnd - at - 1) break;
    const size_t first = at + 1;
    for (int k = 0; k < count; ++k) {
      add(indices[first + k], indices[first + (k + 1) % count]);
    }
    at = first + count;
  }
  for (size_t at = facesEnd; at + 1 < indices.size(); at += 2) add(indices[at], indices[at + 1]);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const Affine m = scene.ToOutput(entity.frame);
  for (const uint64_t e : edges) {
    const Vec2 a = vertices[e >> 32], b = vertices[e & 0xffffffffu];
    scene.Sink().Line(m.Apply(a), m.Apply(b), entity.look.pen);
  }
}

void ReadImage(SceneContext& scene, const Entity& entity) { ReadFrame(scene, entity, false); }
void ReadWipeout(SceneContext& scene, const Entity& entity) { ReadFrame(scene, entity, true); }

void ReadShape(SceneContext& scene, const Entity&) { scene.CountShape(); }

}  // namespace mz
