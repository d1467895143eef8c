// Runs the real binary headless as a child process and watches it from outside through
// /proc/<pid>/: its peak resident memory, and samples of its open descriptors and resident
// memory while it runs.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace mz::test {

struct ChildSample {
  double seconds = 0.0;  // since the start
  int fds = 0;           // entries of /proc/<pid>/fd
  long rssKiB = 0;       // VmRSS
};

struct ChildResult {
  int exitCode = -1;   // -1 when killed by a signal or the time bound
  long maxRssKiB = 0;  // VmHWM, as last read while it ran
  double seconds = 0.0;
  std::vector<ChildSample> samples;  // every sampleSeconds while it ran
  std::string err;                   // standard error
};

// Runs MIZARO_BINARY in `dir` (its current directory) with the key script and options, the
// screen dumped to dir/.screen.txt. Environment entries NAME=VALUE are added (replacing
// this process's entry of that name).
ChildResult RunWatched(const std::filesystem::path& dir, const std::string& keyScript,
                       const std::vector<std::string>& options, double sampleSeconds,
                       int timeoutSeconds, const std::vector<std::string>& environment = {});

}  // namespace mz::test
