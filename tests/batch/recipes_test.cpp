// The recipes users are given, run as written: every example of mizaro-batch's manual page in
// a folder of drawings without a settings file (the demo's drawings, then the corpus's too),
// and the README's GNU parallel recipe on this machine's own slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/runner.hpp"
#include "tests/batch/batch_run.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::JsonField;
using test::Tree;

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// The command lines of the manual page's EXAMPLES, as a reader copies them.
std::vector<std::string> ManPageExamples() {
  const std::string page = test::ReadFile(fs::path(MIZARO_SOURCE_DIR) / "man/mizaro-batch.1.in");
  const size_t section = page.find(".SH EXAMPLES");
  const size_t begin = page.find(".nf\n", section);
  const size_t end = page.find(".fi\n", begin);
  std::vector<std::string> lines;
  if (section == std::string::npos || begin == std::string::npos || end == std::string::npos) {
    return lines;
  }
  for (const std::string& line : test::SplitLines(page.substr(begin + 4, end - begin - 4))) {
    lines.push_back(Replaced(Replaced(line, "\\-", "-"), "\\\\", "\\"));
  }
  return lines;
}

// A folder of drawings as a user has them: the demo's, and the corpus's when asked.
std::vector<std::string> WritePlans(const test::Scenario& s, bool corpus) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(MIZARO_DEMO_DIR) / "DXF")) {
    names.push_back(e.path().filename().string());
    s.Write("plans/" + names.back(), test::ReadFile(e.path()));
  }
  if (corpus) {
    for (const fs::path& d : test::CorpusDrawings()) {
      names.push_back(d.filename().string());
      s.Write("plans/" + names.back(), test::ReadFile(d));
    }
  }
  return names;
}

TEST(Recipes, EveryExampleOfTheManualPageWorksInAFolderWithoutSettings) {
  const std::vector<std::string> examples = ManPageExamples();
  ASSERT_GE(examples.size(), 6u) << "no examples in man/mizaro-batch.1.in";
  for (const bool corpus : {false, true}) {
    if (corpus && test::CorpusDrawings().empty()) break;
    for (const std::string& example : examples) {
      SCOPED_TRACE((corpus ? "demo and corpus: " : "demo: ") + example);
      test::Scenario s;
      const std::vector<std::string> drawings = WritePlans(s, corpus);
      const auto before = Tree(s.dir() / "plans");
      const test::BatchRun run = test::RunShellIn(s.dir(), example);
      EXPECT_NE(run.err.find("mizaro-batch: no MIZARO.SET in "), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(s.dir() / "MIZARO.SET"));

      // One line per drawing, on standard output or in the file it goes to.
      std::string lines = run.out;
      const size_t redirect = example.find("> ");
      if (redirect != std::string::npos) lines = s.Read(example.substr(redirect + 2));
      const bool json = example.find("--json") != std::string::npos;
      std::set<std::string> reported;
      int failed = 0;
      for (const std::string& line : test::SplitLines(lines)) {
        const std::string drawing =
            json ? JsonField(line, "drawing") : line.substr(0, line.find(": "));
        reported.insert(fs::path(drawing).filename().string());
        const bool ok = json ? JsonField(line, "status") == "ok"
                             : line.compare(drawing.size(), 5, ": ok:") == 0;
        if (!ok) ++failed;
      }
      EXPECT_EQ(reported, std::set<std::string>(drawings.begin(), drawings.end())) << lines;
      // The demo's drawings all succeed; of the corpus some fail (no header), and say so. GNU
      // parallel's exit status counts them.
      if (!corpus) {
        EXPECT_EQ(failed, 0) << lines;
      }
      const bool parallel = example.find("| parallel") != std::string::npos;
      EXPECT_EQ(run.exitCode, parallel ? failed : failed > 0 ? 1 : 0) << lines << run.err;

      // The drawings stay as they were but for the reports written beside them.
      auto after = Tree(s.dir() / "plans");
      std::erase_if(after, [](const auto& f) { return f.first.ends_with(".HED"); });
      EXPECT_EQ(after, before);
      const bool report = example.find(" report ") != std::string::npos;
      EXPECT_EQ(fs::exists(s.dir() / "plans/FLANGE.HED"), report);
      if (example.find("--out=fixed/") != std::string::npos) {
        EXPECT_TRUE(fs::exists(s.dir() / "fixed/FLANGE.DXF"));
      }
      for (const char* page : {"pages.pdf", "a4.pdf"}) {
        if (example.find(page) == std::string::npos) continue;
        EXPECT_EQ(s.Read(page).rfind("%PDF-", 0), 0u);
      }
      if (example.find("--to=svg/") != std::string::npos) {
        EXPECT_NE(s.Read("svg/FLANGE.svg").find("<svg"), std::string::npos);
      }
    }
  }
}

// The README's recipe for several machines, its hosts this machine's slots: each drawing a job
// of GNU parallel, the lines those of one run over the folder, the exit status the number of
// drawings that failed.
TEST(Recipes, GnuParallelOnThisMachinesSlots) {
  if (test::RunShellIn(".", "command -v parallel").exitCode != 0) {
    GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
  }
  const std::string readme = test::ReadFile(fs::path(MIZARO_SOURCE_DIR) / "README.md");
  std::string recipe;
  for (const std::string& line : test::SplitLines(readme)) {
    if (line.rfind("find /shared/plans ", 0) == 0) recipe = line;
  }
  ASSERT_NE(recipe.find("--sshlogin 8/node1,8/node2"), std::string::npos) << recipe;
  recipe = Replaced(recipe, "--sshlogin 8/node1,8/node2", "--sshlogin 4/:");
  recipe = Replaced(Replaced(recipe, "/shared/plans", "plans"), "/shared/", "");

  test::Scenario s;
  s.WriteSettings({"PAPER=A3"});
  WritePlans(s, !test::CorpusDrawings().empty());
  // A drawing without a header: its report fails.
  s.Write("plans/noheader.dxf",
          test::Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}));
  const test::BatchRun run = test::RunShellIn(s.dir(), recipe);
  const test::BatchRun once = test::RunBatchIn(s.dir(), {"report", "--json", "plans"});
  std::multiset<std::string> jobs, folder;
  int failed = 0;
  for (const std::string& line : test::SplitLines(s.Read("report.jsonl"))) {
    jobs.insert(line);
    if (JsonField(line, "status") != "ok") ++failed;
  }
  for (const std::string& line : test::SplitLines(once.out)) folder.insert(line);
  EXPECT_EQ(jobs, folder);
  EXPECT_GE(failed, 1);
  EXPECT_EQ(run.exitCode, failed) << run.err;
}

}  // namespace
}  // namespace mz
