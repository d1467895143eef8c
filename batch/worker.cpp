#include "batch/worker.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <optional>

#include "app/error_handler.hpp"
#include "autofix/autofix.hpp"
#include "batch/drawing_names.hpp"
#include "batch/json_writer.hpp"
#include "batch/page_label.hpp"
#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/job_end.hpp"
#include "console/no_header_warning.hpp"
#include "dxf/drawing_kind.hpp"
#include "hardcopy/hardcopy.hpp"
#include "platform/dump.hpp"
#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "platform/printer_port.hpp"
#include "platform/screen.hpp"
#include "platform/sjis_unicode.hpp"
#include "plotter/plot_sink.hpp"
#include "plotter/plot_stream.hpp"
#include "printer/printer.hpp"
#include "program/program.hpp"
#include "program/settings.hpp"
#include "report/header_report.hpp"

namespace mz::batch {
namespace {

namespace fs = std::filesystem;

// A job waits for the user: it ends there.
struct JobWaits {};

// No screen and no user: every wait of the program ends the job.
class WorkerFrontEnd : public FrontEnd {
 public:
  // Unwinds the job from wherever it waits; Run catches this and reads the screen. Returning
  // instead would leave the job waiting for a key that cannot come.
  void Idle() override { throw JobWaits{}; }
};

// Strips spaces only; a row of nothing but spaces gives an empty text.
std::string Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

std::string Row(const TextScreen& text, int row) { return Trimmed(text.RowBytes(row)); }

bool Contains(const std::string& row, std::string_view what) {
  return row.find(what) != std::string::npos;
}

// The message of a correction that found no room, with the lines of the two sizes that stand
// just above it on the screen.
std::string NoOutputSpaceMessage(const TextScreen& text) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    std::string message = Row(text, row);
    if (!Contains(message, kNoOutputSpaceMessage)) continue;
    for (int r = std::max(1, row - 3); r < row; ++r) {
      const std::string size = Row(text, r);
      if (!size.empty()) message += " " + size;
    }
    return message;
  }
  return std::string(kNoOutputSpaceMessage);
}

// What a job that stopped at a wait came to, from the end it recorded: its normal end (ok), or
// a failure with the program's message (Shift JIS, as the job showed it) and a gloss.
struct WaitOutcome {
  bool ok = false;
  std::string message;
  std::string gloss;
};

WaitOutcome OutcomeOf(const Program& program, const TextScreen& text) {
  switch (program.jobEnd) {
    case JobEnd::kDone:
      return {true, Row(text, kMessageRow), ""};
    case JobEnd::kBadSettings:
      return {false, std::string(kSettingsMessage),
              "check the settings" +
                  (program.settingsFault.empty() ? "" : ": " + program.settingsFault)};
    case JobEnd::kNoHeader:
      return {false, std::string(kNoHeaderLines[0]) + std::string(kNoHeaderLines[1]),
              "the drawing has no HEADER section"};
    case JobEnd::kNoOutputSpace:
      return {false, NoOutputSpaceMessage(text),
              "not enough free space on the output disk for the drawing"};
    case JobEnd::kNoPrinter:
      return {false, std::string(kPrinterUnusableMessage), "no printer can be used"};
    case JobEnd::kPrinterRefused:
      return {false, Trimmed(kPrinterNotReadyMessage), "the printer did not take the bytes"};
    case JobEnd::kNone:
      break;
  }
  return {false, Row(text, kMessageRow), "the job stopped to wait for a key"};
}

// The file's identity and state, to tell whether a job wrote it.
struct FileState {
  // While false, the other members are zero and say nothing.
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
};
FileState StateOf(const fs::path& path) {
  FileState s;
  struct stat st {};
  // A file that cannot be examined counts as not there.
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  return s;
}
// A replaced file shows by its inode, one written in place by its size or time, compared to the
// nanosecond. A file that is gone afterwards counts as not written.
bool Changed(const FileState& before, const FileState& after) {
  if (!after.exists) return false;
  return !before.exists || before.device != after.device || before.inode != after.inode ||
         before.size != after.size || before.modified.tv_sec != after.modified.tv_sec ||
         before.modified.tv_nsec != after.modified.tv_nsec;
}

void Fail(WorkerResult& r, int number) {
  r.outcome = Outcome::kError;
  r.error = number;
  r.message = SjisToUtf8(ErrorMessage(number));
  r.gloss = ErrorGloss(number);
}
void Fail(WorkerResult& r, const std::string& gloss) {
  r.outcome = Outcome::kError;
  r.error = 0;
  r.message.clear();
  r.gloss = gloss;
}

// A file written: its path, and whether it is empty.
void Wrote(WorkerResult& r, const fs::path& file) {
  r.written.push_back(file.string());
  std::error_code ec;
  if (fs::file_size(file, ec) == 0 && !ec) r.empty.push_back(file.string());
}

// Puts a finished file in place: `part` (beside `to`) renamed over it.
bool PutInPlace(const fs::path& part, const fs::path& to, WorkerResult& r) {
  std::error_code ec;
  // Both names are in one folder, so the old file is replaced in one step: a reader finds either
  // the old file or the whole new one.
  fs::rename(part, to, ec);
  if (ec) {
    fs::remove(part, ec);
    Fail(r, "could not write " + to.string() + ": " + ec.message());
    return false;
  }
  r.written.push_back(to.string());
  return true;
}

// The drawing's own file of --to: its printer bytes, raw or as the plotter drew them.
bool PlacePrint(const WorkerTask& t, WorkerResult& r) {
  const fs::path part = t.placeAt.string() + t.partSuffix;
  std::error_code ec;
  fs::copy_file(t.drawnAt.empty() ? t.printerStream : t.drawnAt, part,
                fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fs::remove(part, ec);
    Fail(r, "could not write " + t.placeAt.string() + ": " + ec.message());
    return false;
  }
  return PutInPlace(part, t.placeAt, r);
}

// Needs the machine as the job left it, since the picture is made from its plane.
bool PlacePlane(const WorkerTask& t, const Machine& machine, WorkerResult& r) {
  const fs::path part = t.planeAt.string() + t.partSuffix;
  try {
    WritePlanePng(machine.plane, part);
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(part, ec);
    Fail(r, std::string("could not write the screen picture: ") + e.what());
    return false;
  }
  return PutInPlace(part, t.planeAt, r);
}

// Whether a printer stream draws anything: a line, circle or arc in one of its jobs.
class InkFinder : public PlotListener {
 public:
  void Draw(const PlotPrimitive&) override { found = true; }
  bool found = false;
};
bool StreamDraws(const fs::path& stream) {
  std::ifstream in(stream, std::ios::binary);
  InkFinder ink;
  PlotParser parser(ink);
  std::string chunk(1 << 16, '\0');
  while (!ink.found && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (in.gcount() <= 0) break;
    parser.Feed(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
  }
  if (!ink.found) parser.Finish();
  return ink.found;
}

bool PlaneDraws(const GraphicsPlane& plane) {
  const std::vector<uint8_t>& pixels = plane.Pixels();
  return std::any_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 0; });
}

// The first bytes of the drawing, for SniffDrawing.
std::string HeadOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(kSniffBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

// One job of the program on the drawing, on a machine of its own.
class JobRun {
 public:
  // The task's printer (its stream, or its page drawn as the bytes come), or none.
  enum class Printer : uint8_t { kNone, kDrawn };
  JobRun(const WorkerTask& t, BatchJob job, fs::path outputFolder,
         std::vector<std::pair<std::string, std::string>> moreSettings, Printer printer)
      : t_(t),
        job_(job),
        outputFolder_(std::move(outputFolder)),
        moreSettings_(std::move(moreSettings)),
        printer_(printer) {}

  // The drives and the drawing's name; false (the failure in r) when the jobs cannot reach it.
  bool Ready(WorkerResult& r);
  // The job (or its settings step alone), its outcome in r; the machine's files are closed,
  // its printer too.
  void Go(WorkerResult& r, bool settingsOnly);

  Machine& machine() { return *machine_; }
  Program& program() { return *program_; }
  Dos& dos() { return machine_->dos; }
  const JobName& name() const { return *name_; }
  const std::string& outputPath() const { return *outputPath_; }

 private:
  // The line of the drawing its reading stood at when the job failed, or 0.
  int StoppedLine() const;

  const WorkerTask& t_;
  BatchJob job_;
  fs::path outputFolder_;
  std::vector<std::pair<std::string, std::string>> moreSettings_;
  Printer printer_;
  std::unique_ptr<Machine> machine_ = std::make_unique<Machine>();
  std::unique_ptr<Console> console_;
  std::unique_ptr<Program> program_;
  WorkerFrontEnd frontEnd_;
  std::optional<std::string> outputPath_;
  std::optional<JobName> name_;
};

bool JobRun::Ready(WorkerResult& r) {
  Dos& dos = machine_->dos;
  dos.Faults() = t_.faults;
  std::string why;
  outputPath_ = MapDrives(dos, t_.drawing.parent_path(), outputFolder_, why);
  if (outputPath_) name_ = NameForJobs(dos, kDrawingDrive, t_.drawing, why);
  if (!outputPath_ || !name_) {
    Fail(r, why);
    return false;
  }
  if (printer_ == Printer::kDrawn && !t_.drawnAt.empty()) {
    // The plotter draws the page as the bytes come, beside the job.
    machine_->printer.SetSink(MakePlotSink(
        "plot:" + t_.drawnAt.string(), 0,
        PlotSinkReport{t_.drawnShown, [&r](const std::string& note) { r.notes.push_back(note); }},
        t_.label.empty() ? PlotPageAddition{} : LabelOnEachPage(t_.label)));
  } else if (printer_ == Printer::kDrawn && !t_.printerStream.empty()) {
    machine_->printer.SetSink(MakePrinterSink(t_.printerStream.string()));
  }
  console_ = std::make_unique<Console>(*machine_);
  program_ = std::make_unique<Program>(*console_);
  Program& program = *program_;
  program.namedDrawing = name_->name;
  program.settingOverrides = {
      {"DXFPATH", std::string(1, kDrawingDrive) + ":\\"},
      {"DXFFILE", name_->extension},
      {"OUTPATH", *outputPath_},
  };
  for (const auto& key : t_.settings) program.settingOverrides.push_back(key);
  for (const auto& key : moreSettings_) program.settingOverrides.push_back(key);
  // mizaro-batch's own choice: a drawing corrected into another folder stays as it is.
  program.backup = Backup::kInPlaceOnly;
  program.replaceCorrected = t_.overwrite;
  machine_->frontEnd = &frontEnd_;
  return true;
}

int JobRun::StoppedLine() const {
  const std::optional<Dos::StoppedRead>& stopped = machine_->dos.ReadStopped();
  struct stat st {};
  if (!stopped || ::stat(t_.drawing.c_str(), &st) != 0 ||
      stopped->device != static_cast<uint64_t>(st.st_dev) ||
      stopped->inode != static_cast<uint64_t>(st.st_ino)) {
    return 0;
  }
  // Stopped before the first byte was read: the job failed elsewhere (its output, say).
  return stopped->offset > 0 ? LineAtOffset(t_.drawing, stopped->offset) : 0;
}

void JobRun::Go(WorkerResult& r, bool settingsOnly) {
  Program& program = *program_;
  bool ended = false;  // the job returned, or ended at a wait that is its normal end
  try {
    if (settingsOnly) {
      LoadSettings(program, job_ == BatchJob::kPrint ? OutputDirectory::kNotTested
                                                     : OutputDirectory::kTested);
      ended = true;
    } else {
      switch (job_) {
        case BatchJob::kReport:
          HeaderReport(program);
          break;
        case BatchJob::kFixEntities:
          AutoFix(program, FixMode::kEntitiesByArea);
          break;
        case BatchJob::kFixArea:
          AutoFix(program, FixMode::kAreaByEntities);
          break;
        case BatchJob::kPrint:
          HardCopyJob(program);
          break;
        case BatchJob::kCheck:
          break;  // runs as the two corrections
      }
      ended = true;
    }
  } catch (const JobWaits&) {
    const WaitOutcome w = OutcomeOf(program, machine_->text);
    ended = w.ok;
    if (!w.ok) {
      r.message = SjisToUtf8(w.message);
      r.gloss = w.gloss;
    }
  } catch (const ProgramError& e) {
    Fail(r, e.number);
    if (e.hostErrno != 0) r.cause = std::strerror(e.hostErrno);
    r.line = StoppedLine();
  } catch (const std::bad_alloc&) {
    Fail(r, err::kOutOfMemory);
    r.line = StoppedLine();
  } catch (const ProgramEnd&) {
    const WaitOutcome w = OutcomeOf(program, machine_->text);
    r.message = SjisToUtf8(w.message);
    r.gloss = w.ok ? "the program ended" : w.gloss;
  } catch (const std::exception& e) {
    Fail(r, std::string("internal failure: ") + e.what());
  }
  r.outcome = ended ? Outcome::kOk : Outcome::kError;
  r.printer = std::string(PrinterKindName(program.settings.printer));

  try {
    machine_->dos.CloseAll();
  } catch (const ProgramError& e) {
    if (r.ok()) Fail(r, e.number);
  }
  machine_->frontEnd = nullptr;
  machine_->printer.Close();
  const std::vector<std::string> printerNotes = machine_->printer.Notes();
  if (r.ok() && !printerNotes.empty()) {
    // The printer is a file of the run: whatever it did not keep, the drawing's print lacks.
    Fail(r, "the printer bytes could not be kept: " + printerNotes.front());
  } else {
    for (const std::string& note : printerNotes) r.notes.push_back(note);
  }
  // What the program says on standard error when it ends (characters drawn as boxes).
  if (!settingsOnly) r.notes.insert(r.notes.end(), machine_->notes.begin(), machine_->notes.end());
}

// An area in words: its corners to ten significant digits (the JSON members have them all).
std::string AreaText(const Extents& e) {
  const auto number = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return std::string(text);
  };
  return number(e.minX) + "," + number(e.minY) + " to " + number(e.maxX) + "," + number(e.maxY);
}

std::vector<double> AreaNumbers(const Extents& e) { return {e.minX, e.minY, e.maxX, e.maxY}; }

std::string Counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// check: both corrections into folders of the run's own, what each would change told, nothing
// of the user's written.
WorkerResult RunCheck(const WorkerTask& t) {
  WorkerResult r;
  r.outcome = Outcome::kOk;
  const fs::path scratch = t.workFolder / ("check-" + std::to_string(::getpid()));
  std::vector<std::string> said;
  JsonObject check;
  for (const BatchJob job : {BatchJob::kFixEntities, BatchJob::kFixArea}) {
    const std::string word = JobWord(job);
    const fs::path out = scratch / word;
    std::error_code ec;
    fs::create_directories(out, ec);
    WorkerResult part;
    JobRun run(t, job, out, {}, JobRun::Printer::kNone);
    if (run.Ready(part)) run.Go(part, false);
    r.notes.insert(r.notes.end(), part.notes.begin(), part.notes.end());
    if (!part.ok()) {
      if (r.ok()) {
        r.outcome = Outcome::kError;
        r.error = part.error;
        r.message = part.message;
        r.gloss = word + ": " + part.gloss;
        r.line = part.line;
        r.cause = part.cause;
      }
      check.Object(word, JsonObject()
                             .Number("error", part.error != 0 ? std::optional<int64_t>(part.error)
                                                              : std::nullopt)
                             .TextOrNull("message", part.message)
                             .TextOrNull("gloss", part.gloss));
      continue;
    }
    const DrawingMeasures& m = run.program().measures;
    if (job == BatchJob::kFixEntities) {
      const CorrectionTally& n = run.program().correctionTally;
      check.Object(word, JsonObject()
                             .Reals("area", AreaNumbers(m.headerExtents))
                             .Number("entitiesOutside", n.entitiesOutside)
                             .Number("circlesOutside", n.circlesOutside)
                             .Number("textsCut", n.textsCut));
      std::vector<std::string> changes;
      if (n.entitiesOutside > 0)
        changes.push_back(Counted(n.entitiesOutside, "entity", "entities"));
      if (n.circlesOutside > 0) changes.push_back(Counted(n.circlesOutside, "circle", "circles"));
      std::string text =
          word + ": " +
          (changes.empty() ? std::string("nothing")
                           : changes.front() + (changes.size() > 1 ? " and " + changes[1] : "")) +
          " outside the area " + AreaText(m.headerExtents);
      if (n.textsCut > 0) text += ", " + Counted(n.textsCut, "text", "texts") + " cut";
      said.push_back(text);
    } else {
      check.Object(word, JsonObject()
                             .Reals("area", AreaNumbers(m.drawingExtents))
                             .Reals("header", AreaNumbers(m.headerExtents)));
      said.push_back(word + ": the area becomes " + AreaText(m.drawingExtents) +
                     " (the header has " + AreaText(m.headerExtents) + ")");
    }
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  for (const std::string& s : said) r.summary += (r.summary.empty() ? "" : "; ") + s;
  r.jobJson = JsonObject().Object("check", check).Line();
  return r;
}

// A value of the header as JSON: the number it reads as, else its text; null when not given.
std::string ValueJson(const std::string& value) {
  if (value.empty()) return "null";
  double number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec == std::errc() && end == value.data() + value.size() && std::isfinite(number)) {
    return JsonReal(number);
  }
  return JsonText(SjisToUtf8(value));
}

// The report's variables and reference scales as the JSON line's members.
std::string ReportJson(const ReportedHeader& reported) {
  JsonObject header;
  for (const ReportedHeader::Variable& v : reported.variables) {
    std::string json;
    for (const std::string& value : v.values) {
      if (!json.empty()) json += ',';
      json += ValueJson(value);
    }
    header.Json(v.name, v.values.size() == 1 ? json : "[" + json + "]");
  }
  JsonObject scales;
  static constexpr const char* kSizes[] = {"A0", "A1", "A2", "A3", "A4"};
  for (size_t i = 0; i < reported.scaleDenominators.size(); ++i) {
    scales.Number(kSizes[i], reported.scaleDenominators[i]);
  }
  return JsonObject().Object("header", header).Object("scales", scales).Line();
}

// Whether the reading of ENTITIES=ALL draws the drawing: its hard copy run on the plane alone.
bool AllWouldDraw(const WorkerTask& t) {
  WorkerResult all;
  JobRun run(t, BatchJob::kPrint, t.outputFolder, {{"ENTITIES", "ALL"}, {"PRINTER", "NUL"}},
             JobRun::Printer::kNone);
  if (!run.Ready(all)) return false;
  run.Go(all, false);
  return all.ok() && PlaneDraws(run.machine().plane);
}

WorkerResult Run(const WorkerTask& t) {
  WorkerResult r;
  // MIZARO.SET is read from the current directory.
  if (::chdir(t.workFolder.c_str()) != 0) {
    Fail(r, "cannot enter the run's folder " + t.workFolder.string());
    return r;
  }
  if (!t.settingsOnly) {
    const DrawingSniff sniff = SniffDrawing(HeadOf(t.drawing));
    if (!sniff.drawing) {
      r.outcome = Outcome::kNotADrawing;
      r.gloss = sniff.why;
      return r;
    }
    if (t.job == BatchJob::kCheck) return RunCheck(t);
  }

  bool allReading = false;
  {
    JobRun run(t, t.job, t.outputFolder, {}, JobRun::Printer::kDrawn);
    if (!run.Ready(r)) return r;
    // The report's file, as it stood before the job (to tell whether a failing job wrote it).
    fs::path reportPath;
    FileState reportBefore;
    if (t.job == BatchJob::kReport && !t.settingsOnly) {
      try {
        reportPath = OutputHostPath(run.dos(), run.outputPath(), run.name().name + ".HED");
        reportBefore = StateOf(reportPath);
      } catch (const ProgramError&) {
      }
    }
    run.Go(r, t.settingsOnly);
    if (t.settingsOnly) return r;
    allReading = run.program().settings.entitiesAll;

    try {
      switch (t.job) {
        case BatchJob::kReport:
          if (!reportPath.empty() && (r.ok() || Changed(reportBefore, StateOf(reportPath)))) {
            Wrote(r, reportPath);
          }
          if (r.ok() && run.program().reportedHeader.complete) {
            r.jobJson = ReportJson(run.program().reportedHeader);
          }
          break;
        case BatchJob::kFixEntities:
        case BatchJob::kFixArea: {
          // In place the drawing as it was is its .ORG (the host stem's, through an alias too);
          // into another folder the drawing stays and the corrected one is new there.
          const bool inPlace = t.outputFolder == t.drawing.parent_path();
          const fs::path backup = t.drawing.parent_path() / (HostStem(t.drawing) + ".ORG");
          const fs::path corrected = OutputHostPath(run.dos(), run.outputPath(),
                                                    run.name().name + "." + run.name().extension);
          if (r.ok()) {
            if (inPlace) r.written.push_back(backup.string());
            r.written.push_back(corrected.string());
          } else if (r.error == err::kFileExists) {
            r.file = (inPlace ? backup : corrected).string();
          }
          break;
        }
        case BatchJob::kPrint:
          if (r.ok() && !(t.printerStream.empty() ? PlaneDraws(run.machine().plane)
                                                  : StreamDraws(t.printerStream))) {
            r.outcome = Outcome::kNothingToDraw;
            r.gloss = "nothing of the drawing reached the paper";
          }
          if (r.ok() && !t.drawnAt.empty() && !fs::exists(t.drawnAt)) {
            Fail(r, "could not draw " + t.drawnShown);
          }
          if (r.ok() && !t.placeAt.empty()) PlacePrint(t, r);
          if (r.ok() && !t.planeAt.empty()) PlacePlane(t, run.machine(), r);
          break;
        case BatchJob::kCheck:
          break;
      }
    } catch (const ProgramError& e) {
      if (r.ok()) Fail(r, e.number);
    }
  }
  // The old reading failed or drew nothing where today's reading would print.
  if (t.job == BatchJob::kPrint && !r.ok() && !allReading && AllWouldDraw(t)) {
    r.hint = "prints with --entities=all";
  }
  return r;
}

// Fields of the record, each ended by a zero byte.
void Put(std::string& out, std::string_view field) { out.append(field).push_back('\0'); }

}  // namespace

std::string ErrorGloss(int number) {
  const ErrorText* e = FindError(number);
  return std::string(e != nullptr ? e->gloss : "another error");
}

int LineAtOffset(const fs::path& file, int64_t offset) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  int64_t lines = 1, at = 0;
  char last = '\n';
  std::string chunk(1 << 16, '\0');
  while (at < offset && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(
                              std::min<int64_t>(static_cast<int64_t>(chunk.size()), offset - at)));
    const auto n = static_cast<size_t>(in.gcount());
    lines += std::count(chunk.data(), chunk.data() + n, '\n');
    if (n > 0) last = chunk[n - 1];
    at += static_cast<int64_t>(n);
  }
  // The line the last byte read belongs to: one ended by it counts as read.
  if (at > 0 && last == '\n') --lines;
  return static_cast<int>(std::min<int64_t>(lines, INT32_MAX));
}

// Lets no exception out: in a forked child it would unwind the run's copied frames, whose
// destructors remove the working folder that the other workers share.
WorkerResult RunTask(const WorkerTask& task) {
  try {
    return Run(task);
  } catch (const std::exception& e) {
    WorkerResult r;
    Fail(r, std::string("internal failure: ") + e.what());
    return r;
  } catch (...) {
    WorkerResult r;
    Fail(r, "internal failure");
    return r;
  }
}

std::string EncodeResult(const WorkerResult& r) {
  std::string out;
  Put(out, "MZB2");
  Put(out, std::to_string(static_cast<int>(r.outcome)));
  Put(out, std::to_string(r.error));
  Put(out, std::to_string(r.line));
  for (const std::string* text :
       {&r.message, &r.gloss, &r.cause, &r.file, &r.hint, &r.printer, &r.summary, &r.jobJson}) {
    Put(out, *text);
  }
  for (const std::vector<std::string>* list : {&r.written, &r.empty, &r.notes}) {
    Put(out, std::to_string(list->size()));
    for (const std::string& item : *list) Put(out, item);
  }
  return out;
}

bool DecodeResult(std::string_view record, WorkerResult& r) {
  std::vector<std::string> fields;
  for (size_t at = 0; at < record.size();) {
    const size_t zero = record.find('\0', at);
    if (zero == std::string_view::npos) return false;
    fields.emplace_back(record.substr(at, zero - at));
    at = zero + 1;
  }
  size_t i = 0;
  auto next = [&]() -> const std::string* { return i < fields.size() ? &fields[i++] : nullptr; };
  auto number = [&](int& n) {
    const std::string* f = next();
    if (f == nullptr || f->empty() || f->size() > 9 ||
        f->find_first_not_of("0123456789") != std::string::npos)
      return false;
    n = std::stoi(*f);
    return true;
  };
  const std::string* magic = next();
  if (magic == nullptr || *magic != "MZB2") return false;
  r = WorkerResult{};
  int outcome = 0;
  if (!number(outcome) || outcome > static_cast<int>(Outcome::kSkipped)) return false;
  r.outcome = static_cast<Outcome>(outcome);
  if (!number(r.error) || !number(r.line)) return false;
  for (std::string* text :
       {&r.message, &r.gloss, &r.cause, &r.file, &r.hint, &r.printer, &r.summary, &r.jobJson}) {
    const std::string* f = next();
    if (f == nullptr) return false;
    *text = *f;
  }
  for (std::vector<std::string>* list : {&r.written, &r.empty, &r.notes}) {
    int n = 0;
    if (!number(n)) return false;
    for (int k = 0; k < n; ++k) {
      const std::string* item = next();
      if (item == nullptr) return false;
      list->push_back(*item);
    }
  }
  return i == fields.size();
}

}  // namespace mz::batch
