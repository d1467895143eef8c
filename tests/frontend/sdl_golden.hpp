// Golden pictures of the window's frame: 640 x 400 RGB PNGs under tests/data/frontend/.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mz::test {

// Compares with tests/data/frontend/NAME.png; with MIZARO_UPDATE_GOLDENS=1 in the environment
// it writes the golden instead. On a difference the frame is written to NAME.actual.png in the
// current folder for a look.
void ExpectGoldenFrame(const std::vector<uint32_t>& frame, const std::string& name);

}  // namespace mz::test
