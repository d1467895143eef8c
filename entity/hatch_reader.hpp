// The reader of HATCH: each boundary path, of edges (one reader per edge type: line, circular
// arc, elliptic arc, spline) or a polyline, a loop; the loops its style takes (islands by odd
// parity, the outer level only, or the external boundary only) filled by the even-odd rule for a
// solid hatch and a gradient (in its first colour), or cut by the lines of its pattern (filled
// where they would lie closer than the sink's pen). A hatch with neither shows its loops.
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadHatch(SceneContext& scene, const Entity& entity);

}  // namespace mz
