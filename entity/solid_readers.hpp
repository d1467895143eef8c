// The readers of the filled and faceted shapes: SOLID and TRACE (outline and fill), 3DFACE (its
// visible edges) and LEADER (its line and filled arrowhead).
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadSolid(SceneContext& scene, const Entity& entity);
void ReadFace(SceneContext& scene, const Entity& entity);
void ReadLeader(SceneContext& scene, const Entity& entity);

}  // namespace mz
