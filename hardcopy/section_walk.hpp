// The drawing run of the hard copy: the printer job around it, the paper on the plane, the
// plot transform, and the walk over the sections that hands the LTYPE table to the line-type
// reader and each entity, by its name, to its renderer.
#pragma once
#include <string>

#include "dxf/measures.hpp"
#include "dxf/reader.hpp"
#include "program/program.hpp"
#include "render/line_types.hpp"
#include "render/plot_transform.hpp"
#include "render/render.hpp"

namespace mz {

// Scale = the larger of the extents' width per paper width and height per paper height (the
// height's on a tie); the offsets bring the lower left corner to paper (0, 0). Scale 0: error
// 11; a quotient beyond the double range: error 6.
PlotTransform ComputePlotTransform(const Extents& extents, int32_t paperWidth, int32_t paperHeight);

// The paper of PLACE=CENTRE turned to the drawing's proportions: portrait for a drawing taller
// than wide on landscape paper, landscape for a wide one on portrait paper (the plot area's
// width and height swapped); left as it is for any other placement, a square or empty drawing,
// and a paper of SHEET, which is taken as given.
void TurnPaperToDrawing(const Extents& extents, Settings& settings);

// The plot transform of the settings: with PLACE, SCALE and MARGIN absent ComputePlotTransform
// itself. Otherwise the drawing fits the plot area less the margin on each side (or keeps the
// fixed scale) and its lower left corner lands at the margin, or (PLACE=CENTRE) its middle at
// the middle of the paper. Scale 0: error 11; a quotient beyond the double range: error 6.
PlotTransform PlacePlot(const Extents& extents, const Settings& settings);

// Clears the screen and maps the paper onto the whole plane, y upward.
void SetUpPreview(Program& program);

// Walks the TABLES section from just after its name to "ENDSEC" or the end of the input.
// ENTITIES=ALL (Reading::kAll) tests the first group for "ENDSEC" too: an empty section does
// not run on into the next one.
void ReadTables(DrawingInput& input, GroupPair& group, LineTypeTable& lineTypes,
                Reading reading = Reading::kAsEver);

// Walks the drawing's sections from the current position to "EOF" or the end of the input:
// TABLES into the line-type table (as `reading` reads it), BLOCKS passed over, and at each
// ENTITIES (just after its name) entities(), which returns false to end the walk.
template <class Entities>
void WalkSections(DrawingInput& input, GroupPair& group, LineTypeTable& lineTypes, Reading reading,
                  Entities&& entities) {
  while (!AtEndOfInput(input)) {
    ReadGroupPair(input, group);
    if (group.value == "SECTION") {
      ReadGroupPair(input, group);
      if (AtEndOfInput(input)) break;
      const std::string& name = group.value;
      if (name == "TABLES") {
        ReadTables(input, group, lineTypes, reading);
      } else if (name == "BLOCKS") {
        SkipToValue(input, group, "ENDSEC");
      } else if (name == "ENTITIES") {
        if (!entities()) break;
      }
    } else if (group.value == "EOF") {
      break;
    }
  }
}

// Walks the ENTITIES section from just after its name, polling the keyboard between entities
// into lastKey (ESC ends the walk); then sets the drawing extents to 0.0.
void WalkEntities(RenderContext& context, std::string& lastKey, Extents& drawingExtents);

// The drawing run after the data check; lastKey as for WalkEntities.
void HardCopy(Program& program, std::string& lastKey);

}  // namespace mz
