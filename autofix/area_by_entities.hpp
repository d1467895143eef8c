// Mode 2 of the auto-fix: the area variables of the header ("$EXTMIN", "$EXTMAX", "$LIMMIN",
// "$LIMMAX") set to the rectangle of the measured entities, every group rewritten in the
// normalised form.
#pragma once
#include "program/program.hpp"

namespace mz::autofix {

void FixAreaByEntities(Program& program);

}  // namespace mz::autofix
