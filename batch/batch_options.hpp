// The command line of mizaro-batch: the job, the drawings, the settings the options set and
// where the outputs go. Parsing is a pure function of the arguments; the host (folders, files)
// is looked at by the runner.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mz::batch {

enum class BatchJob { kReport, kFixEntities, kFixArea, kPrint };

// Where print puts the printer bytes of each drawing.
enum class PrintTarget {
  kNone,
  kPrnFile,  // --to=FILE.prn: appended, drawing after drawing
  kPdfFile,  // --to=FILE.pdf: one page per drawing
  kFolder,   // --to=DIR: one file per drawing in --format
};
enum class PrintFormat { kPdf, kSvg, kPng, kPrn };

struct BatchOptions {
  BatchJob job = BatchJob::kReport;
  std::vector<std::string> drawings;  // as given: files, or folders meaning their *.DXF files
  std::string settingsFile;           // empty: MIZARO.SET of the current directory
  // Settings keys the options set, in place of the file's entries (values as the settings
  // reader gives them: upper case).
  std::vector<std::pair<std::string, std::string>> settings;
  std::string outputFolder;  // --out=DIR; empty: beside each drawing
  PrintTarget target = PrintTarget::kNone;
  std::string to;  // --to=...
  PrintFormat format = PrintFormat::kPdf;
  std::string planeFolder;  // --plane=DIR
  int jobs = 0;             // -j N; 0: one per processor
  bool stopOnError = false;
  bool quiet = false;
  bool json = false;
  bool help = false;
  bool version = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name; throws UsageError with a message for the user.
BatchOptions ParseBatchOptions(const std::vector<std::string>& args);

std::string BatchHelp();

// "report", "fix-entities", "fix-area", "print".
const char* JobWord(BatchJob job);
// The extension of a print format's files, without the dot.
const char* FormatExtension(PrintFormat format);

}  // namespace mz::batch
