// The readers of the single curves: LINE and 3DLINE, POINT, CIRCLE, ARC, ELLIPSE and SPLINE
// (from its control points and knots, or through its fit points); RAY and XLINE within the
// extents of everything else.
#pragma once
#include "entity/scene_context.hpp"

namespace mz {

void ReadLine(SceneContext& scene, const Entity& entity);
void ReadPoint(SceneContext& scene, const Entity& entity);
void ReadCircle(SceneContext& scene, const Entity& entity);
void ReadArc(SceneContext& scene, const Entity& entity);
void ReadEllipse(SceneContext& scene, const Entity& entity);
void ReadSpline(SceneContext& scene, const Entity& entity);
void ReadRay(SceneContext& scene, const Entity& entity);
void ReadXline(SceneContext& scene, const Entity& entity);

}  // namespace mz
