// The data check of ENTITIES=ALL: the drawing read once, section by section, with the byte
// count on the message line and ESC to cancel as the data check shows them; the header scan as
// ever; the LAYER table, the BLOCKS section and, when MLINEs were drawn, the MLINESTYLE objects
// after the entities into the entity model; the extents of everything the ENTITIES section draws
// (INSERTs through their blocks). The extents are the rectangle of what is drawn; a drawing with
// nothing to draw keeps the data check's start values.
#pragma once
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "dxf/measures.hpp"
#include "entity/scene.hpp"

namespace mz {

// lastKey receives the key of the last poll; ESC means cancelled. model receives the layers and
// blocks, for the job to draw with. True when anything was measured.
bool ScanDrawingExtentsAll(Console& console, std::string_view path, DrawingMeasures& measures,
                           std::string& lastKey, DrawingModel& model);
// The same for a job that needs only the extents (the area correction).
bool ScanDrawingExtentsAll(Console& console, std::string_view path, DrawingMeasures& measures,
                           std::string& lastKey);

}  // namespace mz
