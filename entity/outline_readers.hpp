// The readers of the kinds the page shows by their outlines: MESH by the edges of its faces,
// IMAGE and WIPEOUT by their frames (the clip boundary, or the image's rectangle); and SHAPE,
// counted and not drawn (its shape font is not read).
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadMesh(SceneContext& scene, const Entity& entity);
void ReadImage(SceneContext& scene, const Entity& entity);
void ReadWipeout(SceneContext& scene, const Entity& entity);
void ReadShape(SceneContext& scene, const Entity& entity);

}  // namespace mz
