/*
 * Builds the fuzz targets by name and supplies each with seeds and, for some, a dictionary.
 * Targets share one Workspace, a temporary folder standing for drive C:, which they empty and
 * refill with Reset before planting the input there. Those that run a job then drive it through a
 * JobRig with scripted keys and compare the drive with what they expect. The program's own errors
 * count as sound; a broken promise is thrown as a Finding, which passes through the rig to the
 * engine. The plot target instead compares readings of one printer stream and then renders pages
 * from it.
 */
#include "tests/hardening/fuzz_targets.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>

#include "autofix/autofix.hpp"
#include "console/console.hpp"
#include "dxf/reader.hpp"
#include "dxf/scan.hpp"
#include "dxf/text.hpp"
#include "hardcopy/hardcopy.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "platform/machine.hpp"
#include "platform/printer_port.hpp"
#include "plotter/plot_render.hpp"
#include "plotter/plot_stream.hpp"
#include "program/program.hpp"
#include "program/settings.hpp"
#include "report/header_report.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/printer_bytes.hpp"
#include "tests/support/support.hpp"

namespace mz::fuzz {

namespace fs = std::filesystem;

namespace {

// Delivers one key each time the program waits, as the headless front end does (keys pushed
// ahead would be discarded by the screens that clear the keyboard first); waiting with no key
// left ends the program, as a used-up key script does.
class ScriptFrontEnd : public FrontEnd {
 public:
  explicit ScriptFrontEnd(Keyboard& keyboard) : keyboard_(keyboard) {}
  void Add(const std::string& key) { keys_.push_back(key); }
  // Throwing on an empty queue is what stops a job that asks for more keys than its target
  // foresaw, since it would otherwise wait until the hang bound. JobRig::Run catches the throw as
  // a normal end.
  void Idle() override {
    if (keys_.empty()) throw ProgramEnd{3};
    keyboard_.Push(keys_.front());
    keys_.pop_front();
  }

 private:
  Keyboard& keyboard_;
  std::deque<std::string> keys_;
};

// Accepts each byte, so a job does not stop at a printer fault here. It borrows the counter
// through a pointer, so the counter has to live as long as bytes may be written.
class CountingSink : public PrinterSink {
 public:
  explicit CountingSink(size_t* count) : count_(count) {}
  bool Open() override { return true; }
  bool Write(uint8_t) override {
    ++*count_;
    return true;
  }

 private:
  size_t* count_;
};

// A headless machine on the workspace's drive C: with the jobs' program record.
struct JobRig {
  // The order of these members matters: the front end refers to the machine's keyboard, the
  // console to the machine and the program to the console, and members are built in the order they
  // are declared.
  Machine machine;
  ScriptFrontEnd frontEnd{machine.keyboard};
  Console console{machine};
  Program program{console};
  size_t printed = 0;

  // MIZARO_FUZZ_DEBUG shows the screen each run ends on (for checking a target's keys).
  ~JobRig() {
    // Being in the destructor, this also shows the screen when a Finding unwinds the target. Rows
    // count from 1.
    if (std::getenv("MIZARO_FUZZ_DEBUG") == nullptr) return;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      std::fprintf(stderr, "%s\n", test::ToUtf8(machine.text.RowBytes(row)).c_str());
    }
  }
  explicit JobRig(const Workspace& w) {
    machine.dos.MapDrive('C', w.drive());
    machine.frontEnd = &frontEnd;
    machine.pointer.SetPresent(false);
    machine.printer.SetSink(std::make_unique<CountingSink>(&printed));
  }
  // Keys for the selector (drive line, parent line, the drawing) and the prompts after it.
  void ChooseTheDrawing() {
    // The same five keys serve each job. A job that needs fewer leaves the rest queued, and one
    // that needs more ends in Idle.
    for (const std::string& k : {key::kDown, key::kDown, key::kEnter, key::kEnter, key::kEnter}) {
      frontEnd.Add(k);
    }
  }
  // Runs a job as the main loop would: the program's errors and ends are sound outcomes.
  template <typename Job>
  void Run(Job job) {
    // A Finding thrown inside the job matches none of these handlers and so reaches the engine.
    // Other exception types pass through as well, so a job that throws something unexpected is not
    // mistaken for a sound outcome.
    try {
      job();
    } catch (const ProgramError&) {
    } catch (const ProgramEnd&) {
    } catch (const std::bad_alloc&) {
      throw Finding{"memory", "an allocation failed (std::bad_alloc)"};
    }
    // A job that ended by an exception may have left files open. Closing them here comes before
    // the target reads the drive, and an error while closing is again a sound outcome.
    try {
      machine.dos.CloseAll();
    } catch (const ProgramError&) {
    }
  }
};

// Each extra line is given without its line end, which is added here.
std::string Settings(std::initializer_list<std::string> extra) {
  std::string s =
      "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\OUT\\\r\nPRINTER=NUL\r\n";
  for (const std::string& line : extra) s += line + "\r\n";
  return s;
}

void Put(const fs::path& path, std::string_view bytes) { test::WriteFile(path, bytes); }

// The error_code overload makes a failed query read as "not there" instead of throwing a
// filesystem error out of the target.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::vector<std::string> DrawingSeeds() {
  return LoadSeeds({test::CorpusPath(""), test::TestDataPath("dxf"), test::TestDataPath("hardcopy"),
                    test::TestDataPath("hardening")},
                   {".dxf"}, 256 << 10);
}

// Reader: groups to the end, every value through the number reader and back.
void ReaderTarget(const Workspace& w, std::string_view input) {
  // This target needs no JobRig: it talks to Dos and the reader directly and handles ProgramError
  // itself.
  w.Reset();
  Put(w.drive() / "E.DXF", input);
  Dos dos;
  dos.MapDrive('C', w.drive());
  try {
    DrawingInput in(dos, "C:\\E.DXF");
    GroupView group;
    std::string code, value;
    while (!in.AtEnd()) {
      ReadGroupView(in, group);
      // Both lines are copied into strings of their own, since NormaliseCode changes its argument
      // in place. The check of the code has to come before that call, because it is meant for the
      // line as it was read.
      code = group.codeLine;
      value = group.value;
      if (!(group.code == CodeOfLine(code))) {
        throw Finding{"code", "a group's code is not that of its code line"};
      }
      NormaliseCode(code);
      // Code lines go through the number reader too, so it also meets text that was not written as
      // a value.
      for (const std::string* text : {&code, &value}) {
        double v = 0;
        try {
          v = DxfNumber(*text);
        } catch (const ProgramError& e) {
          // Overflow is an expected answer for one text and moves on to the next. Any other
          // program error leaves the loop for the outer handler and ends the input as a sound
          // outcome.
          if (e.number != err::kOverflow) throw;
          continue;
        }
        if (!std::isfinite(v)) {
          throw Finding{"number", "DxfNumber gave a value that is not finite"};
        }
        // Sixteen digits need not restore a double exactly, hence the relative tolerance: for 100
        // the two values may differ by 1e-12. For 0 the tolerance is 0, so zero must come back as
        // zero.
        const std::string back = NumberText(v, 16);
        double again = DxfNumber(back);
        if (std::fabs(again - v) > 1e-14 * std::fabs(v)) {
          throw Finding{"number-text", "NumberText(" + back + ") reads back as another value"};
        }
        // The largest float is about 3.4e38, and converting a double beyond it is undefined, so
        // the bound keeps the cast in range. The texts made here are dropped; the calls are run
        // for the crashes or errors they might raise.
        if (std::fabs(v) < 3.0e38) NumberText(static_cast<float>(v), 7);
        DecimalText(v);
      }
    }
    in.Close();
  } catch (const ProgramError&) {
  }
  // Reached after a program error too, so an input that was refused is still checked for stray
  // files.
  w.CheckNothingOutside();
}

// Data check and header scan.
void ScanTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  Put(w.drive() / "DXF" / "A.DXF", input);
  JobRig rig(w);
  rig.Run([&] {
    DrawingMeasures measures;
    std::string lastKey;
    ScanDrawingExtents(rig.console, "C:\\DXF\\A.DXF", measures, lastKey);
    // The drawing is opened afresh because the header scan starts from the top of the file. If
    // ScanDrawingExtents raises a program error, Run ends the job and this part is not reached.
    DrawingInput in(rig.machine.dos, "C:\\DXF\\A.DXF");
    GroupPair group;
    SkipToValue(in, group, "HEADER");
    // SkipToValue may run to the end of a drawing with no HEADER, and then there is nothing to
    // scan.
    if (!in.AtEnd()) ScanHeader(in, group, measures);
  });
  w.CheckNothingOutside();
}

// The paths are those of Snapshot, and the match is by exact case. OUT/B.HED from Reset matches as
// well, so a report that replaces it is not reported.
bool IsReport(const std::string& path) { return path.ends_with(".HED"); }

// The settings reader and loader, then the header report with those settings.
void SettingsTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  Put(w.drive() / "DXF" / "A.DXF",
      "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$EXTMIN\r\n 10\r\n"
      "0\r\n 20\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  Put(w.drive() / "MIZARO.SET", input);
  JobRig rig(w);
  // No keys are queued yet, so the plain read of the settings cannot use up those meant for the
  // report.
  rig.Run([&] {
    std::vector<std::string> keys = {"DXFPATH", "DXFFILE", "PRINTER", "PAPER",
                                     "OUTPATH", "TEXTCUT", "TEXTLEN", ""};
    ReadSettingsFile(rig.machine.dos, keys);
  });
  // Taken after the plain read, so the comparison below covers what HeaderReport does to the
  // drive.
  const Workspace::Files before = w.Snapshot();
  rig.ChooseTheDrawing();
  rig.Run([&] { HeaderReport(rig.program); });
  // Whatever the settings say, the job writes reports only.
  w.CheckOthersUntouched(before, IsReport);
  w.CheckNothingOutside();
}

// The report into another folder, beside the drawing, or (by the input's length) with the
// drawing itself named like its report: that one is never written.
void ReportTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  // The remainder by 3 picks the case: 300 bytes give the report its own folder, 301 put it beside
  // A.DXF, and 302 make the drawing A.HED, with the file mask changed to match.
  const bool clash = input.size() % 3 == 2;
  const std::string drawing = clash ? "DXF/A.HED" : "DXF/A.DXF";
  Put(w.drive() / drawing, input);
  Put(w.drive() / "MIZARO.SET", input.size() % 3 == 0
                                    ? Settings({})
                                    : std::string("DXFPATH=C:\\DXF\\\r\nDXFFILE=") +
                                          (clash ? "*.HED" : "*.DXF") +
                                          "\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=NUL\r\n");
  const Workspace::Files before = w.Snapshot();
  JobRig rig(w);
  rig.ChooseTheDrawing();
  rig.Run([&] { HeaderReport(rig.program); });
  // In the clash case the drawing itself ends in .HED, so it has to be excluded by name or its
  // loss would pass as a report being written.
  w.CheckOthersUntouched(before, [&](const std::string& p) { return IsReport(p) && p != drawing; });
  w.CheckNothingOutside();
}

// Either mode, the output in another folder or (by the input's length) beside the drawing:
// afterwards the drawing stands as it was, or it was corrected and its old text is the ".ORG";
// no other file of the drive changed.
void AutoFixTarget(const Workspace& w, std::string_view input, int16_t mode) {
  w.Reset();
  // Dividing by 3 first keeps this choice independent of the remainder used for the text settings,
  // so six successive lengths cover all six pairs. For example, 10 bytes give 10 / 3 = 3, odd, so
  // beside the drawing, and 10 % 3 = 1, so TEXTLEN=5.
  const bool beside = (input.size() / 3) % 2 == 1;
  const fs::path drawing = w.drive() / "DXF" / "A.DXF";
  const fs::path backup = w.drive() / "DXF" / "A.ORG";
  // When the output goes beside the drawing, this is the same path as the drawing. The checks that
  // the two do not both stand are therefore guarded by !beside.
  const fs::path corrected = w.drive() / (beside ? "DXF" : "OUT") / "A.DXF";
  Put(drawing, input);
  std::vector<std::string> extra;
  if (input.size() % 3 == 1) extra = {"TEXTCUT=1", "TEXTLEN=5"};
  if (input.size() % 3 == 2) extra = {"TEXTCUT=1", "TEXTLEN=1"};
  std::string settings = beside ? "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\n"
                                  "OUTPATH=C:\\DXF\\\r\nPRINTER=NUL\r\n"
                                : Settings({});
  for (const std::string& line : extra) settings += line + "\r\n";
  Put(w.drive() / "MIZARO.SET", settings);
  const Workspace::Files before = w.Snapshot();
  JobRig rig(w);
  rig.ChooseTheDrawing();
  rig.Run([&] { AutoFix(rig.program, static_cast<FixMode>(mode)); });
  const std::string m = " (mode " + std::to_string(mode) + (beside ? ", beside" : "") + ")";
  // Reset leaves no A.ORG, so one found here was made by this run and marks a correction that went
  // through. Its bytes must then equal the input, since it is the user's only copy of the old
  // text.
  if (Exists(backup)) {
    if (test::ReadFile(backup) != input) {
      throw Finding{"lost-drawing", "the .ORG differs from the drawing" + m};
    }
    if (!Exists(corrected)) throw Finding{"no-corrected", "a .ORG but no corrected file" + m};
    if (!beside && Exists(drawing)) {
      throw Finding{"both", "the drawing and its .ORG both stand" + m};
    }
  } else {
    // Without a backup the drawing must be untouched, whatever error or early end stopped the job.
    if (!Exists(drawing) || test::ReadFile(drawing) != input) {
      throw Finding{"lost-drawing", "no .ORG and the drawing is not as it was" + m};
    }
    if (!beside && Exists(corrected)) {
      throw Finding{"left-corrected", "a corrected file without .ORG" + m};
    }
  }
  // These three names are excused because the checks above have already judged them; anything else
  // on the drive must be as it was.
  w.CheckOthersUntouched(before, [&](const std::string& p) {
    return p == "DXF/A.DXF" || p == "DXF/A.ORG" || p == "OUT/A.DXF";
  });
  w.CheckNothingOutside();
}

// The hard copy on NEC or LIPS (chosen by the input's length) to a printer that takes all.
void HardCopyTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  Put(w.drive() / "DXF" / "A.DXF", input);
  // Length parity picks the printer and half the length the paper, so eight successive lengths
  // cover every pair. For example, 13 bytes give LIPS, and 13 / 2 = 6, 6 % 4 = 2, gives B4.
  const char* printer = input.size() % 2 ? "PRINTER=LIPS" : "PRINTER=NEC";
  static const char* const kPapers[] = {"PAPER=A3", "PAPER=A4", "PAPER=B4", "PAPER=B5"};
  const char* paper = kPapers[(input.size() / 2) % 4];
  Put(w.drive() / "MIZARO.SET",
      std::string("DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nOUTPATH=C:\\OUT\\\r\n") + printer +
          "\r\n" + paper + "\r\n");
  const Workspace::Files before = w.Snapshot();
  JobRig rig(w);
  rig.ChooseTheDrawing();
  rig.Run([&] { HardCopyJob(rig.program); });
  // No path counts as an output: the printed bytes go to the rig's sink, so any new, changed or
  // lost file is a fault.
  w.CheckOthersUntouched(before, [](const std::string&) { return false; });
  w.CheckNothingOutside();
}

// The plotter's stream reader as its listener sees it: every call as a line of text, the
// numbers exact, so that two readings of one stream compare whole. It checks what the reader
// promises of the order of the calls and of their offsets.
class PlotEvents : public PlotListener {
 public:
  explicit PlotEvents(uint64_t streamSize) : size_(streamSize) {}
  void JobStart(const PlotJobInfo& job) override {
    if (open_) throw Finding{"plot-order", "a job starts inside job " + Job(job_)};
    // Job numbers must run 1, 2, 3 without gaps; jobs_ still holds the count of earlier jobs at
    // this point.
    if (job.number != jobs_ + 1) {
      throw Finding{"plot-order", "job " + Job(job) + " follows job " + std::to_string(jobs_)};
    }
    if (job.startOffset >= size_) {
      throw Finding{"plot-offset", "job " + Job(job) + " starts past the end"};
    }
    // Written as a negated "greater than" so that a NaN width or height fails too, since any
    // comparison with NaN is false.
    if (!(job.width > 0 && job.height > 0 && std::isfinite(job.x0) && std::isfinite(job.y0))) {
      throw Finding{"plot-area", "job " + Job(job) + " has no usable plot area"};
    }
    open_ = true;
    job_ = job;
    ++jobs_;
    text += "job " + Info(job) + "\n";
  }
  void Draw(const PlotPrimitive& p) override {
    if (!open_) throw Finding{"plot-order", "a primitive outside a job"};
    // A primitive's offset names a byte of the stream, so it must be below the size, whereas the
    // end of a job or a problem may lie exactly at the size.
    if (p.offset < job_.startOffset || p.offset >= size_) {
      throw Finding{"plot-offset", "a primitive of job " + Job(job_) + " at offset " +
                                       std::to_string(p.offset) + ", outside the job"};
    }
    char line[320];
    // %a writes a double in hexadecimal without rounding, so two lines are equal only if the
    // numbers are. Nine such values of at most 24 characters, with the integers, fit the buffer.
    std::snprintf(line, sizeof line, "draw %d %a %a %a %a %a %a %a %a %a @%llu\n",
                  static_cast<int>(p.kind), p.x1, p.y1, p.x2, p.y2, p.cx, p.cy, p.radius,
                  p.startDegrees, p.sweepDegrees, static_cast<unsigned long long>(p.offset));
    text += line;
  }
  void JobEnd(const PlotJobInfo& job) override {
    if (!open_ || job.number != job_.number) {
      throw Finding{"plot-order", "job " + Job(job) + " ends without its start"};
    }
    // The end flag and end offset may differ between start and end, so they are set back to the
    // starting values. Comparing the two Info lines then covers number, language, area and start
    // offset at once.
    PlotJobInfo started = job;
    started.ended = job_.ended;
    started.endOffset = job_.endOffset;
    if (Info(started) != Info(job_)) {
      throw Finding{"plot-area", "job " + Job(job) + " ends with another plot area than it began"};
    }
    if (job.endOffset < job.startOffset || job.endOffset > size_) {
      throw Finding{"plot-offset",
                    "job " + Job(job) + " ends at offset " + std::to_string(job.endOffset)};
    }
    open_ = false;
    text += "end " + Info(job) + "\n";
  }
  void Problem(uint64_t offset, const std::string& message) override {
    if (offset > size_) {
      throw Finding{"plot-offset", "a problem past the end: " + ProblemText(offset, message)};
    }
    // The count is raised before the test, so kMaxProblems + 1 calls are accepted and the next one
    // is a fault.
    if (++problems_ > PlotParser::kMaxProblems + 1) {
      throw Finding{"plot-problems", "more problems reported than the reader's bound"};
    }
    text += "problem " + ProblemText(offset, message) + "\n";
  }
  // After Finish: no job is left open.
  void CheckFinished() const {
    if (open_) throw Finding{"plot-order", "job " + Job(job_) + " is left open at the end"};
  }

  // The record of all calls, in order. ReadInPieces and PlotTarget compare it whole.
  std::string text;

 private:
  static std::string Job(const PlotJobInfo& job) { return std::to_string(job.number); }
  static std::string Info(const PlotJobInfo& job) {
    char line[256];
    std::snprintf(line, sizeof line, "%d %d %a %a %a %a %llu-%llu %d", job.number,
                  static_cast<int>(job.language), job.x0, job.y0, job.width, job.height,
                  static_cast<unsigned long long>(job.startOffset),
                  static_cast<unsigned long long>(job.endOffset), job.ended ? 1 : 0);
    return line;
  }

  uint64_t size_;
  bool open_ = false;
  // Holds the job last started, and is meaningful for the order checks while open_ is set.
  PlotJobInfo job_;
  int jobs_ = 0;
  int problems_ = 0;
};

// The stream read in pieces whose sizes the input itself gives (`step` picks the walk): each
// piece of 1 to 64 bytes.
std::string ReadInPieces(std::string_view input, uint32_t step) {
  PlotEvents events(input.size());
  PlotParser parser(events);
  // The walk depends on the input's length and step alone, so a saved input is cut the same way
  // when replayed. Unsigned arithmetic wraps by definition, so the overflow is harmless.
  uint32_t state = static_cast<uint32_t>(input.size()) * 2654435761u + step;
  for (size_t at = 0; at < input.size();) {
    state = state * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat quickly. If they
    // give 130, then 130 % 64 = 2 and the piece is 3 bytes. The size is at least 1, so the loop
    // ends, and substr shortens the last piece to what is left.
    const size_t n = step == 0 ? 1 : 1 + (state >> 16) % 64;
    parser.Feed(input.substr(at, n));
    at += n;
  }
  parser.Finish();
  events.CheckFinished();
  return events.text;
}

// The plotter's stream reader: the stream read whole and in pieces of any size gives the same
// calls (the reader promises pieces of any size), in the order and at the offsets it promises;
// then its first two jobs drawn as PNG pages at the lowest resolution a user can ask for.
void PlotTarget(const Workspace& w, std::string_view input) {
  PlotEvents whole(input.size());
  {
    PlotParser parser(whole);
    parser.Feed(input);
    parser.Finish();
    whole.CheckFinished();
  }
  // Step 0 splits the stream after every byte, which puts a cut inside each multi-byte sequence;
  // step 1 mixes sizes.
  for (uint32_t step : {0u, 1u}) {
    if (ReadInPieces(input, step) != whole.text) {
      throw Finding{"plot-pieces", std::string("the stream read in pieces") +
                                       (step == 0 ? " of one byte" : "") +
                                       " reads otherwise than read whole"};
    }
  }
  // The readings above touch no files, so the drive is prepared only for the page output.
  w.Reset();
  PlotOutput output;
  output.path = (w.drive() / "OUT" / "PAGE.png").string();
  output.format = PlotFormat::kPng;
  output.dpi = kMinDpi;
  output.maxPages = 2;
  PlotWriter writer(output);
  PlotParser parser(writer);
  parser.Feed(input);
  // The parser has to finish first, since it may still pass calls on to the writer, such as the
  // end of an open job; only then can the writer complete its pages.
  parser.Finish();
  if (!writer.Finish()) {
    std::string why;
    for (const std::string& problem : writer.outputProblems()) why += " " + problem;
    throw Finding{"plot-page", "the pages were not written:" + why};
  }
  w.CheckNothingOutside();
}

// Printer streams of the hard copy, as the tests make them: the drawings of the hard copy's and
// the plotter's tests through both printer kinds, on two papers, with and without ENTITIES=ALL; and
// two jobs of either kind in one stream.
std::vector<std::string> PrinterStreamSeeds(const Workspace& w, size_t maxBytes) {
  std::vector<std::string> seeds;
  const std::vector<std::string> drawings =
      LoadSeeds({test::TestDataPath("hardcopy"), test::TestDataPath("plotter")}, {".dxf"}, 1 << 20);
  for (const std::string& drawing : drawings) {
    for (const char* printer : {"NEC", "LIPS"}) {
      // The second entry carries two settings lines in one string, parted by its own line end.
      for (const char* extra : {"PAPER=A3", "PAPER=A4\r\nENTITIES=ALL"}) {
        w.Reset();
        Put(w.drive() / "DXF" / "A.DXF", drawing);
        Put(w.drive() / "MIZARO.SET",
            std::string("DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nOUTPATH=C:\\OUT\\\r\nPRINTER=") +
                printer + "\r\n" + extra + "\r\n");
        std::string stream;
        {
          // The inner block destroys the rig, and with it the sink that points at stream, before
          // stream is used below.
          JobRig rig(w);
          rig.machine.printer.SetSink(std::make_unique<test::CaptureSink>(&stream));
          rig.ChooseTheDrawing();
          rig.Run([&] { HardCopyJob(rig.program); });
        }
        // A job that stopped before printing leaves nothing to learn from, and a stream over the
        // limit would not be taken as an input.
        if (!stream.empty() && stream.size() <= maxBytes) seeds.push_back(stream);
      }
    }
  }
  // The count is fixed before the loop, which appends to the same vector; otherwise joined streams
  // would be joined again. Four single streams give two pairs, six seeds in all, and an odd last
  // one stays unpaired.
  const size_t single = seeds.size();
  for (size_t k = 0; k + 1 < single; k += 2) {
    if (seeds[k].size() + seeds[k + 1].size() <= maxBytes) seeds.push_back(seeds[k] + seeds[k + 1]);
  }
  return seeds;
}

// Besides sequences and commands of both printers, the tokens push number parsing to its limits:
// 1E308 is close to the largest double, and twenty nines exceed the largest unsigned 64-bit
// integer.
const std::vector<std::string> kPlotDictionary = {
    test::kLipsStart,
    test::kLipsEnd,
    test::kNecStart,
    test::kNecEnd,
    "\x7d\x36\x30",  // a LIPS arc
    "\x1e",
    "\x31",
    "\x35",
    "\x1b",
    "\x1c",
    "IN;",
    "IP;",
    "SC35000,0,0,27500;",
    "SC0,0,0,0;",
    "PU",
    "PD",
    "PA",
    "CI",
    "AA",
    ";",
    ",",
    "-",
    ".5",
    "1D+16",
    "1E308",
    "-1e-308",
    "99999999999999999999",
    "\x40\x40\x40\x40\x30",
    "\x7f\x7f\x7f\x7f\x3f",
    "\x7f\x7f\x7f\x7f\x2f",
};

// 32767, 32768 and -32769 sit at and just past the bounds of a signed 16-bit integer. The paths
// with ".." try to climb out of the drive, which CheckNothingOutside would notice. In Shift JIS
// the second byte of 表 equals the backslash, which tests the splitting of paths.
const std::vector<std::string> kSettingsDictionary = {
    "DXFPATH=",
    "DXFFILE=",
    "PRINTER=",
    "PAPER=",
    "OUTPATH=",
    "TEXTCUT=",
    "TEXTLEN=",
    "C:\\DXF\\",
    "C:\\OUT\\",
    "*.DXF",
    "*.*",
    "A0",
    "A1",
    "A2",
    "A3",
    "A4",
    "LIPS",
    "NEC",
    "NUL",
    "C:\\..\\..\\",
    "..\\",
    "D:\\",
    "Z:\\",
    "\\",
    "C:",
    "\x81\x40",
    "ｄｘｆｐａｔｈ＝",
    "ＤＸＦＰＡＴＨ",
    "=",
    "==",
    "32767",
    "32768",
    "-32769",
    "1e9",
    "0.5",
    "2.5",
    "-0.5",
    "/etc/",
    "C:\\DXF",
    "C:\\DXF\\*.DXF",
    "表\\",
    "ﾃｽﾄ",
};

// The seeds also vary the form of the file: bare line feeds, lower-case names, blanks around the
// equals sign and full-width letters.
const std::vector<std::string> kSettingsSeeds = {
    "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPRINTER=NUL\r\nPAPER=A3\r\nOUTPATH=C:\\OUT\\\r\n"
    "TEXTCUT=1\r\nTEXTLEN=20\r\n",
    "dxfpath = c:\\dxf\\\nDXFFILE=*.dxf\npaper=a4\noutpath=C:\\OUT\\\nPRINTER=LIPS\n",
    "ＤＸＦＰＡＴＨ＝Ｃ：￥\r\nDXFPATH=C:\\DXF\\\r\nDXFFILE=DXF\r\nPAPER=A0\r\nOUTPATH=C:\\\r\n",
    "DXFPATH=\r\nDXFFILE=*.DXF\r\nPAPER=A9\r\nOUTPATH=C:\\OUT\\\r\n",
    "DXFPATH=C:\\..\\..\\\r\nDXFFILE=*.*\r\nPAPER=A1\r\nOUTPATH=C:\\OUT\\..\\..\\\r\n"
    "TEXTCUT=1.5\r\nTEXTLEN=-2.5\r\n",
    "",
};

}  // namespace

Workspace::Workspace() : previousDirectory_(fs::current_path()) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/mizaro-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directories(drive());
  // A relative path the program opens by mistake then lands on the drive, where Snapshot sees it.
  // The current directory belongs to the whole process, so workspaces must not overlap in other
  // than nested order.
  fs::current_path(drive());
}

Workspace::~Workspace() {
  std::error_code ec;
  // The process steps out of the folder before it is deleted. The error_code overloads keep this
  // destructor from throwing on a filesystem failure.
  fs::current_path(previousDirectory_, ec);
  fs::remove_all(root_, ec);
}

// Must come before a target writes its input, since it clears the whole drive. It is const because
// it changes the disk and no member.
void Workspace::Reset() const {
  for (const auto& e : fs::directory_iterator(drive())) fs::remove_all(e.path());
  fs::create_directories(drive() / "DXF");
  fs::create_directories(drive() / "OUT");
  // Bystander files with awkward names: a.dxf differs from A.DXF only in case, the two long names
  // share their first eight characters, and two others are not valid UTF-8. A job that confuses
  // one with the drawing changes its text and is caught by CheckOthersUntouched.
  for (const char* name : {"DXF/a.dxf", "DXF/LongName1.dxf", "DXF/LongName2.dxf",
                           "DXF/\x90\x7D\x96\xCA.DXF", "DXF/\xFF\xFE.dxf", "OUT/B.HED"}) {
    Put(drive() / name, std::string("another user's file ") + name + "\r\n");
  }
}

Workspace::Files Workspace::Snapshot() const {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(drive())) {
    if (e.is_regular_file()) {
      // Keys are relative to the drive with forward slashes, such as DXF/A.DXF, which is the form
      // the isOutput predicates compare against. Folders are not recorded, so an empty folder that
      // appears or goes is not noticed.
      files[fs::relative(e.path(), drive()).native()] = test::ReadFile(e.path());
    }
  }
  return files;
}

void Workspace::CheckOthersUntouched(
    const Files& before, const std::function<bool(const std::string&)>& isOutput) const {
  const Files after = Snapshot();
  // The first pass finds files lost or changed, the second finds new ones; a renamed file is
  // already reported as lost by the first.
  for (const auto& [path, bytes] : before) {
    if (isOutput(path)) continue;
    auto it = after.find(path);
    if (it == after.end()) throw Finding{"lost-file", "a file of the drive went: " + path};
    if (it->second != bytes) throw Finding{"changed-file", "a file of the drive changed: " + path};
  }
  for (const auto& [path, bytes] : after) {
    if (!before.count(path) && !isOutput(path)) {
      throw Finding{"left-file", "a file that is no output appeared: " + path};
    }
  }
}

void Workspace::CheckNothingOutside() const {
  for (const auto& e : fs::directory_iterator(root_)) {
    if (e.path().filename() != "c") {
      std::string name = e.path().filename().string();
      // Reset clears the drive but not its parent, so a stray entry left here would be blamed on
      // each later input. Its name is kept for the message before it is removed.
      fs::remove_all(e.path());
      throw Finding{"outside", "a file was written outside the drive: " + name};
    }
  }
}

std::vector<std::string> TargetNames() {
  // Every name here needs a branch in MakeTarget, which throws for a name it does not know.
  return {"reader", "settings", "scan", "report", "autofix1", "autofix2", "hardcopy", "plot"};
}

TargetInfo MakeTarget(const std::string& name, const Workspace& workspace) {
  // The closures keep this pointer, so the workspace must outlive the returned TargetInfo.
  const Workspace* w = &workspace;
  TargetInfo t;
  t.name = name;
  if (name == "settings") {
    t.run = [w](std::string_view in) { SettingsTarget(*w, in); };
    t.seeds = kSettingsSeeds;
    for (const std::string& s : LoadSeeds({test::TestDataPath("hardening")}, {".set"}, 1 << 20)) {
      t.seeds.push_back(s);
    }
    t.dictionary = kSettingsDictionary;
    return t;
  }
  if (name == "plot") {
    t.run = [w](std::string_view in) { PlotTarget(*w, in); };
    // The seeds are made by running real hard copy jobs in the workspace, so building this target
    // takes longer than the others and overwrites the drive.
    t.seeds = PrinterStreamSeeds(workspace, OptionsFromEnvironment(name).maxInputBytes);
    t.dictionary = kPlotDictionary;
    return t;
  }
  t.seeds = DrawingSeeds();
  if (name == "reader") {
    t.run = [w](std::string_view in) { ReaderTarget(*w, in); };
  } else if (name == "scan") {
    t.run = [w](std::string_view in) { ScanTarget(*w, in); };
  } else if (name == "report") {
    t.run = [w](std::string_view in) { ReportTarget(*w, in); };
  } else if (name == "autofix1") {
    // Both modes share one target function but are separate targets, so each is fuzzed with its
    // own run of inputs.
    t.run = [w](std::string_view in) { AutoFixTarget(*w, in, 1); };
  } else if (name == "autofix2") {
    t.run = [w](std::string_view in) { AutoFixTarget(*w, in, 2); };
  } else if (name == "hardcopy") {
    t.run = [w](std::string_view in) { HardCopyTarget(*w, in); };
  } else {
    throw std::invalid_argument("no fuzz target " + name);
  }
  return t;
}

}  // namespace mz::fuzz
