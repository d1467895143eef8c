#include "entity/polyline_readers.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "entity/polyline_bands.hpp"

namespace mz {

namespace {

// The VERTEX records after a POLYLINE, up to its SEQEND (any other record is given back). A
// plain polyline's vertices go straight into `chain` (a spline frame's control points left
// out, the bulges and widths dropped for a 3D polyline; a vertex without widths takes the
// polyline's, `widths`); a mesh's are held whole in `mesh`.
void ReadVertices(RecordSource& source, int flags, Vec2 widths, std::vector<Vertex>& chain,
                  std::vector<PolyVertex>& mesh) {
  const bool isMesh = (flags & (16 | 64)) != 0;
  mesh.clear();
  chain.clear();
  RecordRef v;
  while (source.Next(v)) {
    if (v.type == "SEQEND") break;
    if (v.type != "VERTEX") {
      source.Unread();
      break;
    }
    PolyVertex pv;
    pv.startWidth = widths.x;
    pv.endWidth = widths.y;
    for (size_t i = 0; i < v.Size(); ++i) {
      switch (v.Code(i)) {
        case 10:
          pv.p.x = v.Number(i);
          break;
        case 20:
          pv.p.y = v.Number(i);
          break;
        case 40:
          pv.startWidth = v.Number(i);
          break;
        case 41:
          pv.endWidth = v.Number(i);
          break;
        case 42:
          pv.bulge = v.Number(i);
          break;
        case 70:
          pv.flags = IntOf(v.Number(i));
          break;
        case 71:
        case 72:
        case 73:
        case 74:
          if (isMesh) pv.index[v.Code(i) - 71] = IntOf(v.Number(i));
          break;
        default:
          break;
      }
    }
    if (!isMesh) {
      // A spline frame's control point is not on the curve.
      if (pv.flags & 16) continue;
      if (flags & 8) {
        chain.push_back({pv.p, 0.0});
      } else {
        chain.push_back({pv.p, pv.bulge, pv.startWidth, pv.endWidth});
      }
      continue;
    }
    mesh.push_back(pv);
  }
}

// A polyface mesh: the visible edges of its faces (a negative corner index hides the edge that
// leaves it).
void DrawPolyface(ShapeSink& sink, std::span<const PolyVertex> read, const Affine& world,
                  const Pen& pen) {
  std::vector<Vec2> positions;
  for (const PolyVertex& pv : read) {
    if ((pv.flags & 192) == 192) positions.push_back(pv.p);
  }
  for (const PolyVertex& pv : read) {
    if ((pv.flags & 192) != 128) continue;
    int corners[4], n = 0;
    for (int k = 0; k < 4; ++k) {
      if (pv.index[k] != 0) corners[n++] = pv.index[k];
    }
    for (int k = 0; k < n; ++k) {
      const int from = corners[k], to = corners[(k + 1) % n];
      const size_t a = static_cast<size_t>(std::abs(from)) - 1;
      const size_t b = static_cast<size_t>(std::abs(to)) - 1;
      if (from < 0 || a >= positions.size() || b >= positions.size() || a == b) continue;
      sink.Line(world.Apply(positions[a]), world.Apply(positions[b]), pen);
    }
  }
}

// A polygon mesh of M rows of N vertices: its rows (closed with flag 32) and its columns
// (closed with flag 1).
void DrawPolygonMesh(SceneContext& scene, std::span<const PolyVertex> read, int flags, int meshM,
                     int meshN, const Affine& world, const Pen& pen) {
  std::vector<Vec2> grid;
  for (const PolyVertex& pv : read) grid.push_back(pv.p);
  const size_t m = static_cast<size_t>(std::max(meshM, 0));
  const size_t n = static_cast<size_t>(std::max(meshN, 0));
  if (m == 0 || n == 0 || grid.size() < m * n) return;
  std::vector<Vertex>& vertices = scene.Work().vertices;
  const auto chain = [&](size_t first, size_t step, size_t count, bool closed) {
    vertices.clear();
    for (size_t k = 0; k < count; ++k) vertices.push_back({grid[first + k * step], 0.0});
    DrawChain(scene, vertices, closed && count > 2, world, pen);
  };
  for (size_t i = 0; i < m; ++i) chain(i * n, 1, n, (flags & 32) != 0);
  for (size_t j = 0; j < n; ++j) chain(j, n, m, (flags & 1) != 0);
}

// A polyline's vertices: with widths as bands, else as its centre line.
void DrawPolylineChain(SceneContext& scene, std::span<const Vertex> vertices, bool closed,
                       const Affine& m, const Pen& pen) {
  if (HasWidth(vertices, closed)) {
    DrawWideChain(scene, vertices, closed, m, pen);
  } else {
    DrawChain(scene, vertices, closed, m, pen);
  }
}

}  // namespace

void DrawChain(SceneContext& scene, std::span<const Vertex> v, bool closed, const Affine& m,
               const Pen& pen) {
  ShapeSink& sink = scene.Sink();
  if (v.size() < 2) {
    if (v.size() == 1) sink.Dot(m.Apply(v[0].p), pen);
    return;
  }
  // Runs of straight segments go to the sink as one chain; a bulge ends the run.
  std::vector<Vec2>& chain = scene.Work().chain;
  chain.clear();
  chain.push_back(m.Apply(v[0].p));
  const size_t segments = closed ? v.size() : v.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Vertex& from = v[i];
    const Vertex& to = v[i + 1 < v.size() ? i + 1 : 0];
    ConicArc arc;
    if (BulgeArc(from.p, to.p, from.bulge, arc)) {
      if (chain.size() >= 2) sink.Lines(chain, pen);
      sink.Conic(arc.Mapped(m), pen);
      chain.clear();
      chain.push_back(m.Apply(to.p));
    } else if (from.p.x != to.p.x || from.p.y != to.p.y) {
      chain.push_back(m.Apply(to.p));
    }
  }
  if (chain.size() >= 2) sink.Lines(chain, pen);
}

void ReadLwPolyline(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  std::vector<Vertex>& vertices = scene.Work().vertices;
  vertices.clear();
  double elevation = 0.0, constantWidth = 0.0;
  int flags = 0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 10:
        vertices.push_back({{r.Number(i), 0.0}, 0.0});
        break;
      case 20:
        if (!vertices.empty()) vertices.back().p.y = r.Number(i);
        break;
      case 42:
        if (!vertices.empty()) vertices.back().bulge = r.Number(i);
        break;
      case 40:
        if (!vertices.empty()) vertices.back().startWidth = r.Number(i);
        break;
      case 41:
        if (!vertices.empty()) vertices.back().endWidth = r.Number(i);
        break;
      case 43:
        constantWidth = r.Number(i);
        break;
      case 38:
        if (Tilted(look.extrusion)) elevation = r.Number(i);
        break;
      case 70:
        flags = IntOf(r.Number(i));
        break;
      default:
        break;
    }
  }
  if (constantWidth > 0.0) {
    for (Vertex& v : vertices) v.startWidth = v.endWidth = constantWidth;
  }
  const Affine m = InOcs(scene.ToOutput(entity.frame), look.extrusion, elevation);
  DrawPolylineChain(scene, vertices, (flags & 1) != 0, m, look.pen);
}

void ReadPolyline(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  int flags = 0, meshM = 0, meshN = 0;
  double elevation = 0.0;
  Vec2 widths;  // the vertices' start and end widths where they give none
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 70:
        flags = IntOf(r.Number(i));
        break;
      case 40:
        widths.x = r.Number(i);
        break;
      case 41:
        widths.y = r.Number(i);
        break;
      case 71:
        meshM = IntOf(r.Number(i));
        break;
      case 72:
        meshN = IntOf(r.Number(i));
        break;
      case 30:
        if (Tilted(look.extrusion)) elevation = r.Number(i);
        break;
      default:
        break;
    }
  }
  // The pen outlives the POLYLINE's record, which the vertices overwrite.
  const std::string lineType(look.pen.lineType);
  const Pen pen{look.pen.aci, lineType};
  const bool drawn = look.drawn;
  const Vec3 extrusion = look.extrusion;

  ReaderWork& work = scene.Work();
  ReadVertices(entity.source, flags, widths, work.vertices, work.polyVertices);
  if (!drawn) return;

  const Affine world = scene.ToOutput(entity.frame);
  if (flags & 64) {
    DrawPolyface(scene.Sink(), work.polyVertices, world, pen);
  } else if (flags & 16) {
    DrawPolygonMesh(scene, work.polyVertices, flags, meshM, meshN, world, pen);
  } else {
    const Affine m = (flags & 8) ? world : InOcs(world, extrusion, elevation);
    DrawPolylineChain(scene, work.vertices, (flags & 1) != 0, m, pen);
  }
}

}  // namespace mz
