// Every corpus drawing through every job of the headless program, each output reduced to a
// digest and compared with tests/data/golden/<job>.txt: the guard that a change of the code
// changes no screen, plane pixel, printer byte, report or corrected drawing.
//
// MIZARO_GOLDEN_UPDATE=1 rewrites the files from this build (only when a change of output is
// meant; the diff of the files then shows which drawings and jobs moved).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dump.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;

std::string Digest(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

struct Job {
  const char* name;
  const char* printer;  // PRINTER= of the settings
  const char* keys;
};

void PrintTo(const Job& job, std::ostream* os) { *os << job.name; }

// The drawing is C:\DXF\A.DXF, the only one; the selector's third line picks it.
constexpr Job kJobs[] = {
    {"hardcopy-nec", "NEC", "1 ENTER DOWN DOWN ENTER"},
    {"hardcopy-lips", "LIPS", "1 ENTER DOWN DOWN ENTER"},
    {"report", "NUL", "2 ENTER DOWN DOWN ENTER"},
    {"autofix-entities", "NUL", "3 ENTER 1 ENTER DOWN DOWN ENTER"},
    {"autofix-area", "NUL", "3 ENTER 2 ENTER DOWN DOWN ENTER"},
};

// One line: the drawing, then the digests of what the job left.
std::string RunJob(const Job& job, const fs::path& drawing) {
  test::Scenario s;
  s.WriteSettings({"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\OUT\\",
                   std::string("PRINTER=") + job.printer, "TEXTCUT=1", "TEXTLEN=8"});
  s.Write("DXF/A.DXF", test::ReadFile(drawing));
  fs::create_directories(s.dir() / "OUT");
  s.options.push_back("--printer=" + (s.dir() / "PRINTER.OUT").string());
  const test::RunResult r = s.Run(job.keys);

  std::ostringstream line;
  line << drawing.filename().string() << " exit=" << r.exitCode;
  line << " screen=" << Digest(r.screen) << " attrs=" << Digest(r.attrs);
  if (fs::exists(r.planePng)) {
    const std::vector<uint8_t> pixels = ReadPlanePng(r.planePng);
    line << " plane="
         << Digest(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
  }
  const auto file = [&](const char* label, const char* path) {
    line << ' ' << label << '=' << (s.Exists(path) ? Digest(s.Read(path)) : "-");
  };
  file("printer", "PRINTER.OUT");
  file("hed", "OUT/A.HED");
  file("fixed", "OUT/A.DXF");
  file("org", "DXF/A.ORG");
  return line.str();
}

fs::path GoldenFile(const Job& job) {
  return test::TestDataPath(std::string("golden/") + job.name + ".txt");
}

std::map<std::string, std::string> ReadGolden(const fs::path& path) {
  std::map<std::string, std::string> lines;
  if (!fs::exists(path)) return lines;
  std::istringstream in(test::ReadFile(path));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty()) lines[l.substr(0, l.find(' '))] = l;
  }
  return lines;
}

class CorpusGolden : public testing::TestWithParam<Job> {};

TEST_P(CorpusGolden, OutputsAsRecorded) {
  const Job& job = GetParam();
  const std::map<std::string, std::string> golden = ReadGolden(GoldenFile(job));
  std::string all;
  for (const fs::path& drawing : test::CorpusDrawings()) {
    const std::string line = RunJob(job, drawing);
    all += line + "\n";
    const auto it = golden.find(drawing.filename().string());
    if (it == golden.end()) {
      ADD_FAILURE() << job.name << ": no recorded line for " << drawing.filename();
    } else {
      EXPECT_EQ(line, it->second) << job.name;
    }
  }
  if (IsSkipped()) return;  // no corpus: nothing compared, nothing to record
  const char* update = std::getenv("MIZARO_GOLDEN_UPDATE");
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(GoldenFile(job).parent_path());
    test::WriteFile(GoldenFile(job), all);
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, CorpusGolden, testing::ValuesIn(kJobs),
                         [](const testing::TestParamInfo<Job>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace mz
