#include "batch/worker.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "app/error_handler.hpp"
#include "autofix/autofix.hpp"
#include "batch/drawing_names.hpp"
#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/job_end.hpp"
#include "console/no_header_warning.hpp"
#include "hardcopy/hardcopy.hpp"
#include "platform/dump.hpp"
#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "platform/printer_port.hpp"
#include "platform/screen.hpp"
#include "platform/sjis_unicode.hpp"
#include "plotter/plot_sink.hpp"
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
  void Idle() override { throw JobWaits{}; }
};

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

WaitOutcome OutcomeOf(JobEnd end, const TextScreen& text) {
  switch (end) {
    case JobEnd::kDone:
      return {true, Row(text, kMessageRow), ""};
    case JobEnd::kBadSettings:
      return {false, std::string(kSettingsMessage),
              "check the settings: PAPER (A3, A4, B4 or B5) or another key is missing or unknown"};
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
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
};
FileState StateOf(const fs::path& path) {
  FileState s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  return s;
}
bool Changed(const FileState& before, const FileState& after) {
  if (!after.exists) return false;
  return !before.exists || before.device != after.device || before.inode != after.inode ||
         before.size != after.size || before.modified.tv_sec != after.modified.tv_sec ||
         before.modified.tv_nsec != after.modified.tv_nsec;
}

void Fail(WorkerResult& r, int number) {
  r.ok = false;
  r.error = number;
  r.message = SjisToUtf8(ErrorMessage(number));
  r.gloss = ErrorGloss(number);
}
void Fail(WorkerResult& r, const std::string& gloss) {
  r.ok = false;
  r.error = 0;
  r.message.clear();
  r.gloss = gloss;
}

// Puts a finished file in place: `part` (beside `to`) renamed over it.
bool PutInPlace(const fs::path& part, const fs::path& to, WorkerResult& r) {
  std::error_code ec;
  fs::rename(part, to, ec);
  if (ec) {
    fs::remove(part, ec);
    Fail(r, "could not write " + to.string() + ": " + ec.message());
    return false;
  }
  r.written.push_back(to.string());
  return true;
}

// The drawing's file of --to=DIR: its printer bytes, raw or as the plotter drew them.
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

WorkerResult Run(const WorkerTask& t) {
  WorkerResult r;
  // MIZARO.SET is read from the current directory.
  if (::chdir(t.workFolder.c_str()) != 0) {
    Fail(r, "cannot enter the run's folder " + t.workFolder.string());
    return r;
  }
  auto machine = std::make_unique<Machine>();
  Dos& dos = machine->dos;
  dos.Faults() = t.faults;
  std::string why;
  const std::optional<std::string> outputPath =
      MapDrives(dos, t.drawing.parent_path(), t.outputFolder, why);
  if (!outputPath) {
    Fail(r, why);
    return r;
  }
  const std::optional<JobName> name = NameForJobs(dos, kDrawingDrive, t.drawing, why);
  if (!name) {
    Fail(r, why);
    return r;
  }
  if (!t.drawnAt.empty()) {
    // The plotter draws the page as the bytes come, beside the job.
    machine->printer.SetSink(MakePlotSink(
        "plot:" + t.drawnAt.string(), 0,
        PlotSinkReport{t.drawnShown, [&r](const std::string& note) { r.notes.push_back(note); }}));
  } else if (!t.printerStream.empty()) {
    machine->printer.SetSink(MakePrinterSink(t.printerStream.string()));
  }

  Console console(*machine);
  Program program{console};
  program.namedDrawing = name->name;
  program.settingOverrides = {
      {"DXFPATH", std::string(1, kDrawingDrive) + ":\\"},
      {"DXFFILE", name->extension},
      {"OUTPATH", *outputPath},
  };
  for (const auto& key : t.settings) program.settingOverrides.push_back(key);
  WorkerFrontEnd frontEnd;
  machine->frontEnd = &frontEnd;

  const std::string drawingFolder = std::string(1, kDrawingDrive) + ":\\";
  // The report's file, as it stood before the job (to tell whether a failing job wrote it).
  fs::path reportPath;
  FileState reportBefore;
  if (t.job == BatchJob::kReport && !t.settingsOnly) {
    try {
      reportPath = OutputHostPath(dos, *outputPath, name->name + ".HED");
      reportBefore = StateOf(reportPath);
    } catch (const ProgramError&) {
    }
  }

  bool ended = false;  // the job returned, or ended at a wait that is its normal end
  try {
    if (t.settingsOnly) {
      LoadSettings(program, t.job == BatchJob::kPrint ? OutputDirectory::kNotTested
                                                      : OutputDirectory::kTested);
      ended = true;
    } else {
      switch (t.job) {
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
      }
      ended = true;
    }
  } catch (const JobWaits&) {
    const WaitOutcome w = OutcomeOf(program.jobEnd, machine->text);
    ended = w.ok;
    if (!w.ok) {
      r.message = SjisToUtf8(w.message);
      r.gloss = w.gloss;
    }
  } catch (const ProgramError& e) {
    Fail(r, e.number);
  } catch (const std::bad_alloc&) {
    Fail(r, err::kOutOfMemory);
  } catch (const ProgramEnd&) {
    const WaitOutcome w = OutcomeOf(program.jobEnd, machine->text);
    r.message = SjisToUtf8(w.message);
    r.gloss = w.ok ? "the program ended" : w.gloss;
  } catch (const std::exception& e) {
    Fail(r, std::string("internal failure: ") + e.what());
  }
  r.ok = ended;
  r.printer = std::string(PrinterKindName(program.settings.printer));

  try {
    dos.CloseAll();
  } catch (const ProgramError& e) {
    if (r.ok) Fail(r, e.number);
  }
  machine->frontEnd = nullptr;
  machine->printer.Close();
  const std::vector<std::string> printerNotes = machine->printer.Notes();
  if (r.ok && !printerNotes.empty()) {
    // The printer is a file of the run: whatever it did not keep, the drawing's print lacks.
    Fail(r, "the printer bytes could not be kept: " + printerNotes.front());
  } else {
    for (const std::string& note : printerNotes) r.notes.push_back(note);
  }
  // What the program says on standard error when it ends (characters drawn as boxes).
  for (const std::string& note : machine->notes) r.notes.push_back(note);
  if (t.settingsOnly) return r;

  try {
    switch (t.job) {
      case BatchJob::kReport:
        if (!reportPath.empty() && (r.ok || Changed(reportBefore, StateOf(reportPath)))) {
          r.written.push_back(reportPath.string());
        }
        break;
      case BatchJob::kFixEntities:
      case BatchJob::kFixArea:
        if (r.ok) {
          r.written.push_back(OutputHostPath(dos, drawingFolder, name->name + ".ORG").string());
          r.written.push_back(
              OutputHostPath(dos, *outputPath, name->name + "." + name->extension).string());
        }
        break;
      case BatchJob::kPrint:
        if (r.ok && !t.drawnAt.empty() && !fs::exists(t.drawnAt)) {
          Fail(r, "could not draw " + t.drawnShown);
        }
        if (r.ok && !t.placeAt.empty()) PlacePrint(t, r);
        if (r.ok && !t.planeAt.empty()) PlacePlane(t, *machine, r);
        break;
    }
  } catch (const ProgramError& e) {
    if (r.ok) Fail(r, e.number);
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
  Put(out, "MZB1");
  Put(out, r.ok ? "1" : "0");
  Put(out, std::to_string(r.error));
  Put(out, r.message);
  Put(out, r.gloss);
  Put(out, r.printer);
  Put(out, std::to_string(r.written.size()));
  for (const std::string& w : r.written) Put(out, w);
  Put(out, std::to_string(r.notes.size()));
  for (const std::string& n : r.notes) Put(out, n);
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
  auto count = [&](size_t& n) {
    const std::string* f = next();
    if (f == nullptr || f->empty() || f->size() > 9 ||
        f->find_first_not_of("0123456789") != std::string::npos)
      return false;
    n = std::stoul(*f);
    return true;
  };
  const std::string* magic = next();
  const std::string* ok = next();
  const std::string* error = next();
  const std::string* message = next();
  const std::string* gloss = next();
  const std::string* printer = next();
  if (magic == nullptr || *magic != "MZB1" || printer == nullptr) return false;
  r = WorkerResult{};
  r.ok = *ok == "1";
  r.error = std::atoi(error->c_str());
  r.message = *message;
  r.gloss = *gloss;
  r.printer = *printer;
  size_t n = 0;
  if (!count(n)) return false;
  for (size_t k = 0; k < n; ++k) {
    const std::string* w = next();
    if (w == nullptr) return false;
    r.written.push_back(*w);
  }
  if (!count(n)) return false;
  for (size_t k = 0; k < n; ++k) {
    const std::string* note = next();
    if (note == nullptr) return false;
    r.notes.push_back(*note);
  }
  return i == fields.size();
}

}  // namespace mz::batch
