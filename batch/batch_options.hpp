// The command line of mizaro-batch: the job, the drawings, the settings the options set and
// where the outputs go. Parsing is a pure function of the arguments; the host (folders, files)
// is looked at by the runner.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mz::batch {

// check: the data check of both corrections, saying what each would change; nothing written.
enum class BatchJob { kReport, kFixEntities, kFixArea, kPrint, kCheck };

// Where print puts the printer bytes of each drawing.
enum class PrintTarget {
  kNone,
  kPrnFile,   // --to=FILE.prn: appended, drawing after drawing
  kPdfFile,   // --to=FILE.pdf: one page per drawing
  kPageFile,  // --to=FILE.svg|FILE.png: the one drawing's page; several: FILE-NAME.svg each
  kFolder,    // --to=DIR: one file per drawing in --format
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
  bool label = false;       // --label: the drawing's name and date below the plot of a page
  bool overwrite = false;   // --overwrite: a corrected drawing in --out replaces one there
  int jobs = 0;             // -j N; 0: one per processor
  bool stopOnError = false;
  bool quiet = false;
  bool json = false;
  bool help = false;
  bool version = false;
};

// The settings mizaro-batch takes without a settings file, for the keys the options leave: A3
// paper, the NEC printer stream (drawn by the virtual plotter), today's entities.
inline constexpr std::pair<std::string_view, std::string_view> kDefaultSettings[] = {
    {"PAPER", "A3"}, {"PRINTER", "NEC"}, {"ENTITIES", "ALL"}};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name; throws UsageError with a message for the user.
BatchOptions ParseBatchOptions(const std::vector<std::string>& args);

std::string BatchHelp();

// "report", "fix-entities", "fix-area", "print", "check".
const char* JobWord(BatchJob job);
// The extension of a print format's files, without the dot.
const char* FormatExtension(PrintFormat format);

}  // namespace mz::batch
