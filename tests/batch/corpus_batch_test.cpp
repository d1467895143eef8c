// Every corpus drawing through each job twice: once with mizaro-batch over the whole folder,
// once with the headless program and a key script through the menus and the file selector.
// What each leaves must be byte-identical: the .HED, the corrected drawing (and, corrected in
// place, its .ORG), the printer bytes and the screen picture; a job that fails in the menus
// fails in the batch with the message the program shows. Corrected into another folder, the
// batch leaves the drawings' folder as it was, where the menus keep the .ORG beside the drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/error_handler.hpp"
#include "batch/runner.hpp"
#include "platform/dump.hpp"
#include "tests/batch/batch_run.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::JsonField;
using test::ToUtf8;

struct CorpusJob {
  const char* name;
  const char* job;      // of mizaro-batch
  const char* printer;  // PRINTER= of the settings
  const char* keys;     // the menus' way to the job with C:\DXF\A.DXF, the only drawing
  std::vector<std::string> options;
  bool inPlace = false;  // a correction into the drawing's own folder
};

// gtest finds this by the argument's type, so it must stay in the namespace of CorpusJob; failures
// then show the name instead of the raw bytes of the struct.
void PrintTo(const CorpusJob& job, std::ostream* os) { *os << job.name; }

const CorpusJob kJobs[] = {
    {"report", "report", "NUL", "2 ENTER DOWN DOWN ENTER", {}},
    {"fix_entities", "fix-entities", "NUL", "3 ENTER 1 ENTER DOWN DOWN ENTER", {"--out=fixed"}},
    {"fix_area", "fix-area", "NUL", "3 ENTER 2 ENTER DOWN DOWN ENTER", {"--out=fixed"}},
    {"fix_area_in_place", "fix-area", "NUL", "3 ENTER 2 ENTER DOWN DOWN ENTER", {}, true},
    {"print_nec",
     "print",
     "NEC",
     "1 ENTER DOWN DOWN ENTER",
     {"--to=prn/", "--format=prn", "--plane=planes"}},
    {"print_lips",
     "print",
     "LIPS",
     "1 ENTER DOWN DOWN ENTER",
     {"--to=prn/", "--format=prn", "--plane=planes"}},
    {"print_nul", "print", "NUL", "1 ENTER DOWN DOWN ENTER", {"--plane=planes"}},
};

std::vector<std::string> Settings(const char* printer, bool inPlace = false) {
  return {"DXFPATH=C:\\DXF\\",
          "DXFFILE=*.DXF",
          "PAPER=A3",
          inPlace ? "OUTPATH=C:\\DXF\\" : "OUTPATH=C:\\OUT\\",
          std::string("PRINTER=") + printer,
          "TEXTCUT=1",
          "TEXTLEN=8"};
}

std::string Stem(const fs::path& p) { return p.stem().string(); }

// A message may be broken over several rows of the screen, so blanks and line ends are dropped
// from both texts before searching. Going byte by byte is fine in UTF-8, where neither occurs
// inside a longer character.
std::string WithoutBlanks(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c != ' ' && c != '\n') s += c;
  }
  return s;
}

// The file's bytes, or "(none)" when it does not exist.
std::string Contents(const fs::path& p) { return fs::exists(p) ? test::ReadFile(p) : "(none)"; }

class BatchAgainstMenus : public testing::TestWithParam<CorpusJob> {};

TEST_P(BatchAgainstMenus, SameOutputsForEveryCorpusDrawing) {
  const CorpusJob& job = GetParam();
  const std::vector<fs::path> corpus = test::CorpusDrawings();
  if (corpus.empty()) return;

  test::Scenario batch;
  batch.WriteSettings(Settings(job.printer));
  for (const fs::path& d : corpus) {
    batch.Write("plans/" + d.filename().string(), test::ReadFile(d));
  }
  std::vector<std::string> args = {job.job, "--json"};
  args.insert(args.end(), job.options.begin(), job.options.end());
  args.push_back("plans");
  const test::BatchRun run = test::RunBatchIn(batch.dir(), args);
  ASSERT_TRUE(run.exitCode == batch::kExitAllDone || run.exitCode == batch::kExitSomeFailed)
      << run.exitCode << ": " << run.err;
  std::map<std::string, std::string> lines;  // by drawing
  for (const std::string& line : test::SplitLines(run.out)) {
    lines[JsonField(line, "drawing")] = line;
  }
  ASSERT_EQ(lines.size(), corpus.size()) << run.out;

  bool anyFailed = false;
  for (const fs::path& drawing : corpus) {
    SCOPED_TRACE(drawing.filename().string());
    const std::string stem = Stem(drawing);
    const std::string& line = lines["plans/" + drawing.filename().string()];
    const std::string status = JsonField(line, "status");

    test::Scenario menus;
    menus.WriteSettings(Settings(job.printer, job.inPlace));
    menus.Write("DXF/A.DXF", test::ReadFile(drawing));
    fs::create_directories(menus.dir() / "OUT");
    menus.options.push_back("--printer=" + (menus.dir() / "PRINTER.OUT").string());
    const test::RunResult r = menus.Run(job.keys);
    const std::string screen = WithoutBlanks(r.screen);

    // A drawing that draws nothing prints a blank page in the menus, without a message.
    if (status == "ok" || status == "nothing-to-draw") {
      EXPECT_EQ(screen.find(WithoutBlanks(ToUtf8("【警告】"))), std::string::npos) << line;
      for (int n = 1; n < 100; ++n) {
        if (ErrorMessage(n) == ErrorMessage(0)) continue;
        EXPECT_EQ(screen.find(ToUtf8(ErrorMessage(n))), std::string::npos) << line;
      }
    } else {
      anyFailed = true;
      ASSERT_EQ(status, "error") << line;
      const std::string message = JsonField(line, "message");
      ASSERT_FALSE(message.empty()) << line;
      EXPECT_NE(screen.find(WithoutBlanks(message)), std::string::npos) << line << "\n" << r.screen;
    }

    const fs::path plans = batch.dir() / "plans";
    const std::string job0 = job.job;
    if (job0 == "report") {
      EXPECT_EQ(Contents(plans / (stem + ".HED")), Contents(menus.dir() / "OUT/A.HED"));
    } else if ((job0 == "fix-entities" || job0 == "fix-area") && job.inPlace) {
      EXPECT_EQ(Contents(plans / (stem + ".ORG")), Contents(menus.dir() / "DXF/A.ORG"));
      EXPECT_EQ(Contents(plans / drawing.filename()), Contents(menus.dir() / "DXF/A.DXF"));
    } else if (job0 == "fix-entities" || job0 == "fix-area") {
      EXPECT_EQ(Contents(batch.dir() / "fixed" / (stem + ".dxf")),
                Contents(menus.dir() / "OUT/A.DXF"));
      EXPECT_EQ(Contents(plans / (stem + ".ORG")), "(none)");
      EXPECT_EQ(Contents(plans / drawing.filename()), test::ReadFile(drawing));
    } else if (status == "ok") {
      if (std::string(job.printer) != "NUL") {
        EXPECT_EQ(Contents(batch.dir() / "prn" / (stem + ".prn")),
                  Contents(menus.dir() / "PRINTER.OUT"));
      }
      EXPECT_EQ(ReadPlanePng(batch.dir() / "planes" / (stem + ".png")), ReadPlanePng(r.planePng));
    } else {
      EXPECT_FALSE(fs::exists(batch.dir() / "prn" / (stem + ".prn")));
      EXPECT_FALSE(fs::exists(batch.dir() / "planes" / (stem + ".png")));
    }
  }
  EXPECT_EQ(run.exitCode, anyFailed ? batch::kExitSomeFailed : batch::kExitAllDone);
}

INSTANTIATE_TEST_SUITE_P(Jobs, BatchAgainstMenus, testing::ValuesIn(kJobs),
                         [](const testing::TestParamInfo<CorpusJob>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace mz
