// A soak: one session of the headless binary runs every job, round after round, on a mix of
// corpus drawings, while its open descriptors and resident memory are sampled from outside.
// Both must stay flat. MIZARO_SOAK_ROUNDS sets the rounds (fuzz/run.sh soak runs 300).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exit_codes.hpp"
#include "tests/hardening/child_run.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

int Rounds() {
  const char* v = std::getenv("MIZARO_SOAK_ROUNDS");
  return v ? std::max(4, std::atoi(v)) : 60;
}

bool ShowsMainMenu(const std::string& utf8Screen) {
  return utf8Screen.find(ToUtf8("1.  図面のハードコピー")) != std::string::npos &&
         utf8Screen.find(ToUtf8("9.  終             了")) != std::string::npos &&
         utf8Screen.find(ToUtf8("何かキーを押して下さい。")) == std::string::npos;
}

TEST(Soak, EveryJobRoundAfterRoundWithFlatDescriptorsAndMemory) {
  const int rounds = Rounds();
  // The corpus drawings up to 100 kB, in name order, copied as D0001.DXF, D0002.DXF, ... Each
  // round reports, prints and corrects the first drawing of the folder; a correction moves it
  // to ".ORG", so the next round takes the next one.
  std::vector<fs::path> mix;
  for (const fs::path& p : test::CorpusDrawings()) {
    if (fs::file_size(p) <= 100000) mix.push_back(p);
  }
  if (IsSkipped()) return;  // no corpus
  ASSERT_FALSE(mix.empty());
  test::TempDir dir;
  test::WriteFile(dir.path() / "MIZARO.SET",
                  "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\OUT\\\r\n"
                  "PRINTER=NEC\r\n");
  fs::create_directories(dir.path() / "OUT");
  for (int i = 0; i < 2 * rounds + 1; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "D%04d.DXF", i + 1);
    test::WriteFile(dir.path() / "DXF" / name, test::ReadFile(mix[i % mix.size()]));
  }

  // Every job's keys are the same whatever its outcome: a key after the report and the hard
  // copy (their last prompt, or the error handler's), and after a correction UP, which
  // dismisses a warning or an error and is harmless in the main menu.
  std::string keys;
  const int snapEvery = std::max(1, rounds / 4);
  for (int r = 1; r <= rounds; ++r) {
    keys += "2 ENTER DOWN DOWN ENTER ENTER\n";
    keys += "1 ENTER DOWN DOWN ENTER ENTER\n";
    keys += "3 ENTER 1 ENTER DOWN DOWN ENTER UP\n";
    keys += "3 ENTER 2 ENTER DOWN DOWN ENTER UP\n";
    if (r % snapEvery == 0)
      keys += "snap:" + (dir.path() / ("round" + std::to_string(r))).string() + "\n";
  }
  test::ChildResult run = test::RunWatched(dir.path(), keys, {"--printer=/dev/null"}, 0.02, 600,
                                           {"ASAN_OPTIONS=quarantine_size_mb=0"});
  EXPECT_EQ(run.exitCode, kExitScriptUsedUp) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string screen = test::ReadFile(dir.path() / ".screen.txt");
  EXPECT_TRUE(ShowsMainMenu(screen)) << screen;
  for (int r = snapEvery; r <= rounds; r += snapEvery) {
    const fs::path snap = dir.path() / ("round" + std::to_string(r) + ".txt");
    ASSERT_TRUE(fs::exists(snap)) << r;
    EXPECT_TRUE(ShowsMainMenu(test::ReadFile(snap))) << "round " << r << "\n"
                                                     << test::ReadFile(snap);
  }

  // The samples of the first and the last quarter of the run.
  ASSERT_GE(run.samples.size(), 8u) << run.seconds << " s";
  const size_t quarter = run.samples.size() / 4;
  auto peak = [&](size_t from, size_t to, auto field) {
    long m = 0;
    for (size_t i = from; i < to; ++i) m = std::max<long>(m, field(run.samples[i]));
    return m;
  };
  auto fds = [](const test::ChildSample& s) { return static_cast<long>(s.fds); };
  auto rss = [](const test::ChildSample& s) { return s.rssKiB; };
  const size_t n = run.samples.size();
  const long firstFds = peak(0, quarter, fds), lastFds = peak(n - quarter, n, fds);
  const long firstRss = peak(0, quarter, rss), lastRss = peak(n - quarter, n, rss);
  const long startFds = run.samples.front().fds;
  std::printf(
      "soak: %d rounds (%d jobs) in %.1f s, %zu samples; descriptors %ld at the start, "
      "at most %ld in the first quarter and %ld in the last; resident memory at most "
      "%ld KiB in the first quarter and %ld KiB in the last; peak %ld KiB\n",
      rounds, 4 * rounds, run.seconds, n, startFds, firstFds, lastFds, firstRss, lastRss,
      run.maxRssKiB);
  // A job holds at most the drawing, its output and the printer, and the kept folder listings
  // one descriptor for the whole run (their notices of changes, opened at the first listing):
  // one left open per job would pass this bound within a round.
  EXPECT_LE(peak(0, n, fds), startFds + 4);
  EXPECT_LT(lastRss - firstRss, 4 * 1024) << "resident memory grows over the session";
}

}  // namespace
}  // namespace mz
