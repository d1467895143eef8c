// Each fuzz target run for a few seconds on its seeds (MIZARO_FUZZ_SECONDS sets how long;
// fuzz/run.sh runs them for minutes in a coverage build), and the inputs of faults found
// earlier replayed from tests/data/hardening/ (named "<target>-<fault>.dxf" or ".set"), each
// a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// One input through one target: it must run soundly.
class Replay : public testing::Test {
 public:
  Replay(std::string target, fs::path input)
      : target_(std::move(target)), input_(std::move(input)) {}
  void TestBody() override {
    Workspace workspace;
    TargetInfo target = MakeTarget(target_, workspace);
    std::string what;
    EXPECT_FALSE(RunOne(OptionsFromEnvironment(target_), test::ReadFile(input_), target.run, what))
        << what;
  }

 private:
  std::string target_;
  fs::path input_;
};

void RegisterReplay(std::string name, const std::string& target, const fs::path& input) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  testing::RegisterTest("FuzzRegressions", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                        [=] { return new Replay(target, input); });
}

// FuzzRegressions.<file>: one test for each saved fault input of tests/data/hardening/ whose
// name begins with a target's name, and ReplayFromEnvironment for MIZARO_FUZZ_REPLAY=FILE
// through MIZARO_FUZZ_TARGET=NAME when both are set (to reproduce a finding under a debugger).
// Nothing to replay registers nothing.
[[maybe_unused]] const bool kReplaysRegistered = [] {
  std::error_code ec;
  std::vector<fs::path> saved;
  for (const auto& e : fs::directory_iterator(test::TestDataPath("hardening"), ec)) {
    saved.push_back(e.path());
  }
  std::sort(saved.begin(), saved.end());
  for (const fs::path& input : saved) {
    const std::string file = input.filename().string();
    const std::string name = file.substr(0, file.find('-'));
    for (const std::string& t : TargetNames()) {
      if (t == name) RegisterReplay(file, name, input);
    }
  }
  const char* file = std::getenv("MIZARO_FUZZ_REPLAY");
  const char* name = std::getenv("MIZARO_FUZZ_TARGET");
  if (file != nullptr && name != nullptr) RegisterReplay("ReplayFromEnvironment", name, file);
  return true;
}();

}  // namespace
}  // namespace mz::fuzz
