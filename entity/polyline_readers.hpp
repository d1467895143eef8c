// The readers of the polylines: LWPOLYLINE, and POLYLINE with its VERTEX records (2D and 3D
// polylines, polygon meshes, polyface meshes); and the chain of vertices with bulges they
// share with the leaders and the hatch paths.
#pragma once
#include <span>

#include "entity/scene_context.hpp"

namespace mz {

// The vertices through m: runs of straight segments as one chain of lines, a segment with a
// bulge as its arc; a single vertex as a dot.
void DrawChain(SceneContext& scene, std::span<const Vertex> vertices, bool closed, const Affine& m,
               const Pen& pen);

void ReadLwPolyline(SceneContext& scene, const Entity& entity);
void ReadPolyline(SceneContext& scene, const Entity& entity);

}  // namespace mz
