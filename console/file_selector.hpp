// The file selector: drives, subdirectories and drawing files of a directory in one scrolling
// list; the user walks drives and directories until a file is chosen or the choice cancelled.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/pointer_flags.hpp"

namespace mz {

// Returns the chosen file's name without directory and extension, or the empty text when the
// user cancelled. `directory` (ending in "\") holds on return the directory the user ended in.
std::string SelectFile(Console& console, PointerFlags& flags, std::string& directory,
                       std::string_view extension);

// Ascending byte order, with the shell sort of the program (gap n/2 halving; passes repeated
// while they exchanged, each ending at the last exchange less the gap).
void SortTexts(std::vector<std::string>& list);

}  // namespace mz
