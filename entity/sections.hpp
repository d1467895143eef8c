// The TABLES, BLOCKS and OBJECTS sections read into the entity model: the LAYER entries into the
// layer table, the blocks into the block store, the MLINESTYLE objects into the style table.
// Each starts just after the section's name and ends after its "ENDSEC" (or "EOF", or the end of
// the input); `between` runs after each record.
#pragma once
#include <functional>

#include "dxf/reader.hpp"
#include "entity/scene.hpp"

namespace mz {

// False from `between` stops the reading (the input is then left where it is).
using RecordHook = std::function<bool()>;

// How a section's reading ended: at its "ENDSEC" (or the end of the input), at "EOF" (what
// follows is no longer the drawing), or stopped by the hook.
enum class SectionEnd { kEndSec, kEof, kStopped };
SectionEnd EndOf(const RecordReader& reader);

SectionEnd ReadLayerSection(DrawingInput& input, LayerTable& layers, const RecordHook& between);
SectionEnd ReadBlockSection(DrawingInput& input, BlockStore& blocks, const RecordHook& between);
SectionEnd ReadObjectSection(DrawingInput& input, MlineStyleTable& styles,
                             const RecordHook& between);

}  // namespace mz
