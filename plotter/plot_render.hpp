// Drawing the jobs of a printer stream (PDF with the plotter's own writer, SVG with cairo, PNG
// with the ink raster): each job is a page the size of the sheet its plot area belongs to (A3,
// A4, B4, B5, landscape, or portrait for an area turned; a sheet 10% larger than an unknown
// area), the plot area centred on it, paper point (0, 0) at its lower left, round pens of
// 0.25 mm. PDF gets one page per job, written as it is drawn; SVG and PNG one file per job: the
// first job the name given, job n (n >= 2) the name with "-n" before its extension (OUT.svg,
// OUT-2.svg, ...). A run draws at most maxPages of them; a PNG page keeps within kMaxPngPixels.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plotter/plot_stream.hpp"

namespace mz {

class PdfWriter;

enum class PlotFormat { kPdf, kSvg, kPng };

// By the extension, case-insensitive: .pdf, .svg, .png. False for any other.
bool PlotFormatOfPath(const std::string& path, PlotFormat& format);

// The file that job `number` (1-based) goes to for SVG and PNG.
std::string JobOutputPath(const std::string& path, int number);

struct PlotSheet {
  const char* name = "";  // "A3", "A4", "B4", "B5", or "" for a sheet made to fit
  double widthMm = 0;
  double heightMm = 0;
};
PlotSheet SheetForArea(double width, double height);

inline constexpr int kMinDpi = 10;
inline constexpr int kMaxDpi = 2400;
// Pages (PDF) or files (SVG, PNG) of one output; the jobs after them are counted, not drawn.
inline constexpr int kDefaultMaxPages = 100;
inline constexpr int kMaxMaxPages = 1000000;
// The most pixels a PNG page may have (a byte each while it is drawn): A3 up to 700 dpi. A
// larger page is drawn at the highest resolution that keeps within it, and says so.
inline constexpr int64_t kMaxPngPixels = 100'000'000;
inline constexpr int kMaxPngSide = 32767;

struct PlotOutput {
  std::string path;
  PlotFormat format = PlotFormat::kPdf;
  int dpi = 150;           // PNG only
  int firstJobNumber = 1;  // numbering of SVG and PNG files
  int maxPages = kDefaultMaxPages;
  std::string shownPath;  // how notes name the file (a file written under another name); "": path
};

// A listener that draws the jobs as they are parsed. Problems of the stream and of the output
// (a file that cannot be written), and notes on the output (a PNG page drawn at a lower
// resolution than asked), are gathered as texts.
class PlotWriter : public PlotListener {
 public:
  // document: PDF pages go there (the caller ends it) instead of a document of output.path.
  explicit PlotWriter(PlotOutput output, PdfWriter* document = nullptr);
  ~PlotWriter() override;
  PlotWriter(const PlotWriter&) = delete;
  PlotWriter& operator=(const PlotWriter&) = delete;

  void JobStart(const PlotJobInfo& job) override;
  void Draw(const PlotPrimitive& primitive) override;
  void JobEnd(const PlotJobInfo& job) override;
  void Problem(uint64_t offset, const std::string& message) override;
  // Completes the output (the PDF file). False when something could not be written.
  bool Finish();
  // Called at each job's end before its page is complete: what it draws on `page` joins the
  // page (mizaro-batch's label below the plot).
  using PageAddition = std::function<void(const PlotJobInfo& job, PlotListener& page)>;
  void AddToEachPage(PageAddition add) { addToPage_ = std::move(add); }

  int jobs() const { return jobs_; }                  // jobs drawn
  int jobsNotDrawn() const { return jobsNotDrawn_; }  // beyond maxPages
  // Every message: of the stream, of the output, the notes.
  const std::vector<std::string>& problems() const { return problems_; }
  const std::vector<std::string>& notes() const { return notes_; }
  const std::vector<std::string>& written() const { return written_; }  // files made
  const std::vector<std::string>& outputProblems() const { return outputProblems_; }
  bool outputFailed() const { return outputFailed_; }
  // Pages (PDF) and files (SVG, PNG) begun by every writer of this process.
  static long PagesDrawn();

 private:
  struct Page;
  void StrokeBatch();
  void OutputProblem(const std::string& message);
  // The resolution of a PNG page of the sheet: the one asked for, or less within the budget.
  double PngDpi(double widthMm, double heightMm, const std::string& path);
  std::string Shown() const;  // how messages name the output

  PlotOutput output_;
  std::unique_ptr<Page> page_;
  struct Surface;
  std::unique_ptr<PdfWriter> ownPdf_;
  PdfWriter* pdf_ = nullptr;  // ownPdf_ or the caller's
  int jobs_ = 0;
  int jobsNotDrawn_ = 0;
  bool outputFailed_ = false;
  std::vector<std::string> problems_;        // of the stream and of the output, and the notes
  std::vector<std::string> outputProblems_;  // of the output only
  std::vector<std::string> notes_;
  std::vector<std::string> written_;
  PageAddition addToPage_;
};

// Reads the stream in pieces from `path`, bytes [begin, end) (end 0: to the end of the file),
// and draws it. The problems go to the writer; false when the file cannot be read.
bool RenderPlotFile(const std::string& path, uint64_t begin, uint64_t end, PlotWriter& writer,
                    std::string& error);

}  // namespace mz
