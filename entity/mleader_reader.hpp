// The reader of MULTILEADER as CAD programs write it, its geometry in the context data
// (CONTEXT_DATA{ ... LEADER{ ... LEADER_LINE{ ... } } }): each leader line through its vertices
// to the leader's last point and its landing (straight or as a curve through them), an arrow
// head at its first vertex (the closed filled one, or the block its handle names), and the
// content: its MTEXT, or its block placed as an INSERT.
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadMultiLeader(SceneContext& scene, const Entity& entity);

}  // namespace mz
