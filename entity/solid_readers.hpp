// The readers of the filled and faceted shapes: SOLID and TRACE (outline and fill), 3DFACE (its
// visible edges) and LEADER (its line and filled arrowhead).
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadSolid(SceneContext& scene, const Entity& entity);
void ReadFace(SceneContext& scene, const Entity& entity);
void ReadLeader(SceneContext& scene, const Entity& entity);

// The closed filled arrow head at the tip, `size` long along `along` (a unit vector) and a
// third of it wide, through m: its outline and its fill (LEADER, MULTILEADER).
void DrawFilledArrow(SceneContext& scene, const Affine& m, Vec2 tip, Vec2 along, double size,
                     const Pen& pen);

}  // namespace mz
