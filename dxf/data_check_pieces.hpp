// The data check over pieces of the drawing read ahead (dxf/pieces.hpp): each piece measured on
// a thread of its own from its first code-0 group on, and the pieces joined in the file's order
// into what one reading gives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "dxf/data_check.hpp"
#include "dxf/reader.hpp"

namespace mz {

// How the data check is split: the bytes of a piece and the threads that measure them (0: as
// many as the machine has cores, at most 4; 1 or a machine of one core: this thread alone).
struct DataCheckSplit {
  size_t pieceBytes = size_t{1} << 20;
  int threads = 0;
};

// Measures the rest of the input into `state` as the data check's loop would, the head at hand
// already taken: the same extents, circle values and figure, the same error where the first
// error in the file's order is. After each piece `show` gets the figure so far, and at the end
// of the first entity that ends in each piece `poll` asks whether to go on (false: stop
// there, as the loop stops at a key after an entity). True when the input was measured to its
// end (the last poll then left to the caller).
bool MeasurePieces(DrawingInput& input, DataCheckState& state, const DataCheckSplit& split,
                   const std::function<void(int64_t)>& show, const std::function<bool()>& poll);

}  // namespace mz
