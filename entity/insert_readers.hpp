// The readers of what is drawn through a block: INSERT (its rows and columns of the block, then
// its ATTRIB records), the dimensions (DIMENSION, ARC_DIMENSION, LARGE_RADIAL_DIMENSION), drawn
// through their anonymous blocks as they stand, and ACAD_TABLE, its anonymous block at its
// insertion point.
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadInsert(SceneContext& scene, const Entity& entity);
void ReadDimension(SceneContext& scene, const Entity& entity);
void ReadTable(SceneContext& scene, const Entity& entity);

}  // namespace mz
