// Each fuzz target run for a few seconds on its seeds (MIZARO_FUZZ_SECONDS sets how long;
// fuzz/run.sh runs them for minutes in a coverage build), and the inputs of faults found
// earlier replayed from tests/data/hardening/ (named "<target>-<fault>.dxf" or ".set").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/hardening/fuzz_engine.hpp"
#include "tests/hardening/fuzz_targets.hpp"
#include "tests/support/support.hpp"

namespace mz::fuzz {
namespace {

namespace fs = std::filesystem;

class Fuzz : public testing::TestWithParam<std::string> {};

TEST_P(Fuzz, FindsNothing) {
  Workspace workspace;
  TargetInfo target = MakeTarget(GetParam(), workspace);
  Options options = OptionsFromEnvironment(target.name);
  options.dictionary = target.dictionary;
  Summary s = fuzz::Run(options, target.seeds, target.run);
  std::printf(
      "fuzz %s: %llu executions in %.1f s (%.0f/s), %zu seeds + %zu resumed (%.1f s), "
      "corpus %zu, %zu edges, last new coverage at %.1f s, peak RSS %zu MiB, "
      "%zu findings\n",
      target.name.c_str(), static_cast<unsigned long long>(s.executions), s.seconds,
      s.seconds > 0 ? static_cast<double>(s.executions) / s.seconds : 0.0, target.seeds.size(),
      s.resumed, s.seedSeconds, s.corpusSize, s.edges, s.lastNewSeconds, s.peakRssMiB,
      s.findings.size());
  EXPECT_GT(s.executions, 0u);
  for (const std::string& f : s.findings) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Targets, Fuzz, testing::ValuesIn(TargetNames()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// Every saved fault input runs soundly through the target named by its file name.
TEST(FuzzRegressions, SavedInputsRunSoundly) {
  std::error_code ec;
  const fs::path folder = test::TestDataPath("hardening");
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string file = e.path().filename().string();
    const std::string name = file.substr(0, file.find('-'));
    bool known = false;
    for (const std::string& t : TargetNames()) known = known || t == name;
    if (!known) continue;
    SCOPED_TRACE(file);
    Workspace workspace;
    TargetInfo target = MakeTarget(name, workspace);
    Options options = OptionsFromEnvironment(name);
    std::string what;
    EXPECT_FALSE(RunOne(options, test::ReadFile(e.path()), target.run, what)) << what;
  }
}

// MIZARO_FUZZ_REPLAY=FILE MIZARO_FUZZ_TARGET=NAME: one saved input through one target, for
// reproducing a finding under a debugger.
TEST(FuzzRegressions, ReplayFromEnvironment) {
  const char* file = std::getenv("MIZARO_FUZZ_REPLAY");
  const char* name = std::getenv("MIZARO_FUZZ_TARGET");
  if (file == nullptr || name == nullptr) GTEST_SKIP() << "MIZARO_FUZZ_REPLAY not set";
  Workspace workspace;
  TargetInfo target = MakeTarget(name, workspace);
  std::string what;
  EXPECT_FALSE(RunOne(OptionsFromEnvironment(name), test::ReadFile(file), target.run, what))
      << what;
}

}  // namespace
}  // namespace mz::fuzz
