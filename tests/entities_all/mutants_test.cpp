// The hard copy with ENTITIES=ALL in-process on seeded mutants of every corpus drawing (lines
// replaced by codes, numbers at the ends of their ranges and keywords, lines dropped, doubled,
// swapped, the file cut short): it ends with a stream the plotter reads or with one of the
// program's own errors, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "hardcopy/hardcopy_all.hpp"
#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "plotter/plot_stream.hpp"
#include "program/program.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

 private:
  uint64_t state_;
};

const char* const kTokens[] = {
    "0",       "2",      "8",         "10",         "20",         "40",     "41",     "42",
    "44",      "45",     "50",        "51",         "62",         "66",     "70",     "71",
    "72",      "73",     "90",        "91",         "92",         "93",     "-1",     "1E300",
    "-1E300",  "1E-300", "32767",     "-32768",     "2147483648", "INSERT", "BLOCK",  "ENDBLK",
    "SECTION", "ENDSEC", "EOF",       "POLYLINE",   "VERTEX",     "SEQEND", "HATCH",  "SPLINE",
    "MTEXT",   "ATTRIB", "DIMENSION", "LWPOLYLINE", "ELLIPSE",    "*D1",    "{\\S1^", "",
};

std::string Mutant(const std::string& original, Random& random) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < original.size()) {
    size_t end = original.find('\n', begin);
    if (end == std::string::npos) end = original.size();
    lines.push_back(original.substr(begin, end - begin));
    begin = end + 1;
  }
  if (lines.empty()) lines.push_back("");
  const size_t changes = 1 + random.Below(8);
  for (size_t k = 0; k < changes && !lines.empty(); ++k) {
    const size_t at = random.Below(lines.size());
    switch (random.Below(5)) {
      case 0:
      case 1:
        lines[at] = kTokens[random.Below(std::size(kTokens))];
        break;
      case 2:
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 3:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]);
        break;
      default:
        std::swap(lines[at], lines[random.Below(lines.size())]);
        break;
    }
  }
  if (random.Below(6) == 0) lines.resize(random.Below(lines.size() + 1));
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(EntitiesAllMutants, EndInAStreamOrAnErrorOfTheProgram) {
  if (test::CorpusMissing()) return;
  test::TempDir dir;
  Random random(20240917);
  int errors = 0, runs = 0;
  for (const fs::path& drawing : test::CorpusDrawings()) {
    const std::string original = test::ReadFile(drawing);
    for (int m = 0; m < 12; ++m) {
      test::WriteFile(dir.path() / "A.DXF", Mutant(original, random));
      Machine machine;
      test::NoWaitFrontEnd frontEnd;
      machine.frontEnd = &frontEnd;
      machine.pointer.SetPresent(false);
      machine.dos.MapDrive('C', dir.path());
      std::string bytes;
      machine.printer.SetSink(std::make_unique<test::CaptureSink>(&bytes));
      Console console(machine);
      Program program{console};
      Settings& s = program.settings;
      s.drawingDirectory = "C:\\";
      s.drawingExtension = "DXF";
      s.outputDirectory = "C:\\";
      s.printer = m % 2 ? PrinterKind::kLips : PrinterKind::kNec;
      s.paperWidth = 35000;
      s.paperHeight = 27500;
      s.entitiesAll = true;
      program.currentDrawingName = "A";
      ++runs;
      try {
        HardCopyAll(program);
      } catch (const ProgramError& e) {
        ++errors;
        // Numbers out of range, a drawing that measures to a point, the file's end or a line
        // too long; the blocks beyond their limit.
        EXPECT_TRUE(e.number == err::kOverflow || e.number == err::kDivisionByZero ||
                    e.number == err::kInputPastEnd || e.number == err::kOutOfTextStorage ||
                    e.number == err::kOutOfMemory || e.number == err::kInvalidArgument)
            << drawing.filename() << " mutant " << m << ": error " << e.number;
        continue;
      }
      const ParsedPlot plot = ParsePlot(bytes);
      EXPECT_TRUE(plot.problems.empty()) << drawing.filename() << " mutant " << m;
    }
  }
  EXPECT_LT(errors, runs);  // most mutants still print
}

}  // namespace
}  // namespace mz
