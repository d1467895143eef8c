// The hard copy with ENTITIES=ALL: the data check of the entity model, then the drawing run,
// whose section walk reads the LTYPE table as ever and draws the ENTITIES section through the
// entity model (INSERTs and DIMENSIONs through the blocks the data check held).
#pragma once
#include "program/program.hpp"

namespace mz {

// From the data check to the printer's job end; false when ESC cancelled the data check
// (nothing drawn, nothing printed).
bool HardCopyAll(Program& program);

}  // namespace mz
