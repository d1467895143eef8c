// A polyline's wide segments as bands: a run of straight segments with widths is one band, its
// sides mitred where the segments meet (bevelled where the mitre would reach further than
// kMiterLimit half widths, or the sides are near parallel); a segment with a bulge is a band
// along its arc, joined to the band before it where they meet edge to edge (a donut's two
// halves, an arc that goes on tangentially). Segments without width are drawn as DrawChain draws
// them, as their centre lines.
#pragma once
#include <span>

#include "entity/scene_context.hpp"

namespace mz {

inline constexpr double kMiterLimit = 10.0;

// Whether any segment of the vertices has a width (a positive start or end width).
bool HasWidth(std::span<const Vertex> vertices, bool closed);

// The vertices through m, each segment from vertex k to the next with vertex k's start and end
// widths.
void DrawWideChain(SceneContext& scene, std::span<const Vertex> vertices, bool closed,
                   const Affine& m, const Pen& pen);

}  // namespace mz
