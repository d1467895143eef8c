// The reader of MLINE: its elements as the entity places them at each vertex (along the miter,
// with the breaks of an edited element), or, where a vertex does not, at its style's offsets
// times its scale; and from the style, when the OBJECTS section gave it, the elements' colours
// and line types, the caps, the miters shown and the fill.
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadMline(SceneContext& scene, const Entity& entity);

}  // namespace mz
