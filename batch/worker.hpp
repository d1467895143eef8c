// The worker of mizaro-batch: one drawing through one job on a machine of its own, in a
// process of its own. The job itself runs (HeaderReport, AutoFix, HardCopyJob) with the drawing
// named in place of the file selector and the settings of MIZARO.SET with the options' keys in
// place of the file's; what it waits for is answered by ending it there, and the end the job
// recorded (Program::jobEnd) says whether that was its end or a failure. A file that is no DXF
// drawing runs no job; check runs both corrections into the run's own folder. The outcome goes
// back to the runner as a record.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_options.hpp"
#include "batch/result_lines.hpp"
#include "platform/dos.hpp"

namespace mz::batch {

struct WorkerTask {
  BatchJob job = BatchJob::kReport;
  bool settingsOnly = false;           // only the settings step of the job (checked before the run)
  std::filesystem::path drawing;       // canonical host path
  std::filesystem::path outputFolder;  // canonical: OUTPATH (the drawing's folder: beside it)
  std::filesystem::path workFolder;    // the run's own folder: MIZARO.SET, printer streams
  std::vector<std::pair<std::string, std::string>> settings;  // keys the options set
  bool overwrite = false;  // a corrected drawing in another OUTPATH replaces one there
  // print
  std::filesystem::path printerStream;  // the printer bytes are kept here (empty: no printer)
  // Where the plotter draws them as they come (empty: not drawn; printerStream is this with
  // ".prn"), and how messages name that drawing.
  std::filesystem::path drawnAt;
  std::string drawnShown;
  std::filesystem::path placeAt;  // the drawing's file of --to=DIR (empty: none)
  PrintFormat format = PrintFormat::kPdf;
  std::string label;              // the label below the plot of the pages drawn ("": none)
  std::filesystem::path planeAt;  // the screen picture of --plane (empty: none)
  std::string partSuffix;         // the name a file is written under before it is put in place
  DosFaults faults;               // for tests: faults of the worker's file services
};

struct WorkerResult {
  Outcome outcome = Outcome::kError;
  int error = 0;        // the error number of a failure; 0 for a failure shown as a message
  std::string message;  // the program's message (UTF-8)
  std::string gloss;    // in English
  int line = 0;         // where the reading of the drawing stood when it failed (0: none)
  std::string cause;    // the host's reason behind the error
  std::string file;     // host path of the file a failure is about
  std::string hint;     // what else would do it
  std::string printer;  // the printer kind of the settings ("LIPS", "NEC", "NUL")
  std::vector<std::string> written;  // host paths
  std::vector<std::string> empty;    // those of them written empty
  std::vector<std::string> notes;    // what went wrong on the way, for standard error
  std::string summary;               // what the job found (check)
  std::string jobJson;               // the job's own JSON members (report, check)

  bool ok() const { return outcome == Outcome::kOk; }
};

// Runs the task in this process (which it may change: its current directory, its drives) and
// returns the outcome. Never throws.
WorkerResult RunTask(const WorkerTask& task);

// The record a worker hands the runner, and back.
std::string EncodeResult(const WorkerResult& result);
bool DecodeResult(std::string_view record, WorkerResult& result);

// The English gloss of an error number of the program's table.
std::string ErrorGloss(int number);

// The line (1-based) the reading stood in after `offset` bytes of the file: the line the last
// byte read belongs to (1 before any). 0 when the file cannot be read.
int LineAtOffset(const std::filesystem::path& file, int64_t offset);

}  // namespace mz::batch
