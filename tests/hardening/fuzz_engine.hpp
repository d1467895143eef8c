// A seeded mutation fuzzer run in-process: loads seed inputs, mutates them deterministically
// (bit flips, byte inserts and deletes, line and group duplication, splicing, number and
// keyword replacement, truncation, line-end changes) and hands each result to a target under
// a per-input time bound. Built with -fsanitize-coverage=trace-pc (fuzz/run.sh does) it keeps
// the inputs that reach new edges; otherwise it mutates the seeds blindly.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mz::fuzz {

// A fault the target found in an outcome that did not crash (a broken promise, an exception
// that would reach the entry point). The engine saves the input and reports it.
struct Finding {
  std::string kind;  // short name for the file, e.g. "lost-drawing"
  std::string what;  // for the report
};

// Runs one input. Returns normally for every sound outcome (including the program's own
// errors); throws Finding for a fault. Crashes and sanitizer reports end the process after the
// engine has saved the input.
using Target = std::function<void(std::string_view input)>;

struct Options {
  std::string name;                   // target name, used in file names and the summary
  double seconds = 3.0;               // wall-clock budget of the run
  int hangSeconds = 20;               // one input running longer counts as a hang
  uint64_t seed = 1;                  // of the mutation sequence
  size_t maxInputBytes = 256 << 10;   // longer seeds are left out, mutants cut
  size_t rssLimitMiB = 2048;          // resident memory beyond this is a finding
  std::filesystem::path findingsDir;  // where inputs of faults are written
  // When set, inputs kept for new coverage are written to corpusDir/<name>/, and the next run
  // starts from them too: successive runs go on where the last one stopped.
  std::filesystem::path corpusDir;
  std::vector<std::string> dictionary;  // extra tokens for insertion and replacement
};

struct Summary {
  uint64_t executions = 0;
  double seconds = 0.0;
  size_t corpusSize = 0;      // seeds plus inputs kept for new coverage
  size_t resumed = 0;         // inputs taken from corpusDir at the start
  double seedSeconds = 0;     // time the first pass over the seeds took
  size_t edges = 0;           // coverage map entries seen (0 without coverage build)
  double lastNewSeconds = 0;  // time of the last input that brought new coverage
  size_t peakRssMiB = 0;
  std::vector<std::string> findings;  // "<file>: <what>"
};

// The options from the environment: MIZARO_FUZZ_SECONDS, MIZARO_FUZZ_SEED,
// MIZARO_FUZZ_HANG_SECONDS, MIZARO_FUZZ_OUT (default: a folder under the temporary folder),
// MIZARO_FUZZ_CORPUS (default: none).
Options OptionsFromEnvironment(std::string name);

// Seeds: every regular file of the folders (not recursive) whose name ends in one of the
// extensions (".dxf", case ignored; empty list: all files).
std::vector<std::string> LoadSeeds(const std::vector<std::filesystem::path>& folders,
                                   const std::vector<std::string>& extensions, size_t maxBytes);

Summary Run(const Options& options, const std::vector<std::string>& seeds, const Target& target);

// Runs the target once on the input under the hang bound; the Finding (if any) is returned in
// `what`. For replaying saved inputs and regression fixtures.
bool RunOne(const Options& options, std::string_view input, const Target& target,
            std::string& what);

// Seconds of a monotonic clock (no <chrono> under the Shift JIS charset).
double NowSeconds();

// VmHWM and VmRSS of this process in KiB (0 when unreadable).
size_t ProcessStatusKiB(const char* field);

}  // namespace mz::fuzz
