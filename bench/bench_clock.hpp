// The clock of the bench programs: seconds of the monotonic clock. (<chrono> cannot be compiled
// with the Shift JIS execution character set, its "µs".)
#pragma once
#include <time.h>

namespace mz::bench {

inline double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace mz::bench
