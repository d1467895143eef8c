// The readers of the texts: TEXT, ATTRIB (also those after an INSERT), ATTDEF (its tag, in the
// ENTITIES section) and MTEXT, each handed to the sink as a text record with the map from its
// own coordinates to the output.
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadText(SceneContext& scene, const Entity& entity);
void ReadAttribute(SceneContext& scene, const Entity& entity);  // nothing when invisible
void ReadAttributeDefinition(SceneContext& scene, const Entity& entity);
void ReadMText(SceneContext& scene, const Entity& entity);

}  // namespace mz
