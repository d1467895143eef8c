// The runner of mizaro-batch: finds the drawings, checks the settings once through the
// program's own reader, then runs each drawing in a worker process of its own, N at a time,
// and collects and reports what each did. It only schedules: the work is the workers'.
// SIGINT (or SIGTERM, SIGHUP) starts no more drawings: a report in progress is finished, a
// correction or a hard copy in progress is stopped at once and its drawing left done or as it was
// (what the correction had begun is completed or removed, as the next job's start would); a second
// one stops every worker.
#pragma once
#include "batch/batch_options.hpp"

namespace mz::batch {

inline constexpr int kExitAllDone = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs the batch; standard output gets the drawings' lines, standard error the progress bar
// (on a terminal) and the notes. Throws UsageError for what the user has to mend (exit 2).
int RunBatch(const BatchOptions& options);

}  // namespace mz::batch
