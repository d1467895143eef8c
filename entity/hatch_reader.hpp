// The reader of HATCH: each boundary path, of edges (one reader per edge type: line, circular
// arc, elliptic arc, spline) or a polyline, drawn as its outline and, for a solid hatch, filled
// with its islands by the even-odd rule.
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadHatch(SceneContext& scene, const Entity& entity);

}  // namespace mz
