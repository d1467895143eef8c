// The warning of the jobs that need a HEADER section: red text at rows 5 to 10, then a key.
#pragma once
#include "console/console.hpp"

namespace mz {

void ShowNoHeaderWarning(Console& console);

}  // namespace mz
