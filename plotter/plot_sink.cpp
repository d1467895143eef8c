#include "plotter/plot_sink.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "plotter/pdf_writer.hpp"
#include "plotter/plot_render.hpp"
#include "plotter/plot_stream.hpp"

namespace mz {
namespace {

constexpr size_t kMaxQueued = 16;  // chunks waiting for the drawing thread: about 1 MiB
constexpr size_t kMaxProblems = 100;
constexpr auto kWaitSlice = std::chrono::milliseconds(20);  // the wait service runs this often
constexpr int kPlotDpi = 150;

// The raw file is the file sink's; the drawing runs on a thread of its own, beside the program
// that prints: it gets the bytes in the pieces that reached the raw file, parses them once and
// draws each job as it comes, once. Flush waits until everything handed over is drawn, so the
// files are complete whenever the program waits for the user.
class PlotSink : public FileSink, private PlotListener {
 public:
  PlotSink(std::string output, PlotFormat format, const std::string& setting, int maxPages,
           PlotSinkReport report, PlotPageAddition addToPage)
      : FileSink(output + ".prn", setting),
        output_(std::move(output)),
        format_(format),
        maxPages_(maxPages),
        report_(std::move(report)),
        addToPage_(std::move(addToPage)) {}
  ~PlotSink() override { PlotSink::Close(); }

  bool Write(uint8_t byte) override {
    // The byte finds the window full: before more goes to the drawing, let it catch up.
    WaitUntil([this] { return queue_.size() < kMaxQueued; });
    return FileSink::Write(byte);
  }
  void Flush() override {
    FileSink::Flush();
    WaitUntil([this] { return queue_.empty() && !busy_; });
  }
  void Close() override {
    if (!worker_.joinable()) return;
    FileSink::Close();
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    if (skipped_ > 0) {
      AddProblem(Shown(output_) + ": " + std::to_string(skipped_) + " job" +
                 (skipped_ > 1 ? "s" : "") + " after the first " + std::to_string(maxPages_) +
                 " of this run not drawn (--plot-max-pages=N draws more)");
      skipped_ = 0;
    }
    for (const std::string& p : problems_) {
      if (report_.to) {
        report_.to(p);
      } else {
        std::fprintf(stderr, "plot: %s\n", p.c_str());
      }
    }
    problems_.clear();
  }

 protected:
  void Opened(uint64_t size) override {
    parser_ = std::make_unique<PlotParser>(static_cast<PlotListener&>(*this), size);
    stop_ = false;
    worker_ = std::thread([this] { Work(); });
  }
  // Hands the piece to the drawing thread without waiting (Write waits for room instead).
  void Wrote(const uint8_t* data, size_t size) override {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(reinterpret_cast<const char*>(data), size);
    }
    wake_.notify_all();
  }

 private:
  // Program thread: waits for the drawing thread until `ready` holds (under the lock), running
  // the wait service between slices so that the front end keeps going.
  template <typename Ready>
  void WaitUntil(Ready ready) {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, kWaitSlice, ready)) return;
      }
      Service();
    }
  }

  // Drawing thread.
  void Work() {
    for (;;) {
      std::string chunk;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopped, and everything drawn
        chunk = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
      changed_.notify_all();
      parser_->Feed(chunk);
      {
        std::lock_guard lock(mutex_);
        busy_ = false;
      }
      changed_.notify_all();
    }
    parser_->Finish();  // a job left open is drawn as far as it went
    parser_.reset();
    writer_.reset();
  }

  void JobStart(const PlotJobInfo& job) override {
    writer_.reset();
    if (pictures_ >= maxPages_) {
      ++skipped_;
      return;
    }
    // Each job's file is written beside its name and renamed at the job's end, so that the
    // output is always whole. The pages of the PDF go into a document of this run that nobody
    // sees, each drawn once; at each job's end that document is saved whole under the name.
    ++pictures_;
    final_ = format_ == PlotFormat::kPdf ? output_ : JobOutputPath(output_, pictures_);
    const PlotOutput out{.path = final_ + ".part",
                         .format = format_,
                         .dpi = kPlotDpi,
                         .firstJobNumber = 1,
                         .maxPages = maxPages_,
                         .shownPath = Shown(final_)};
    if (format_ == PlotFormat::kPdf && !document_) {
      document_ = std::make_unique<PdfWriter>();
      const size_t slash = output_.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : output_.substr(0, slash + 1);
      if (!document_->OpenHidden(folder)) AddProblem(Shown(output_) + ": " + document_->error());
    }
    if (format_ == PlotFormat::kPdf && document_->failed()) return;
    writer_ = std::make_unique<PlotWriter>(out, document_.get());
    if (addToPage_) writer_->AddToEachPage(addToPage_);
    writer_->JobStart(job);
  }
  void Draw(const PlotPrimitive& p) override {
    if (writer_) writer_->Draw(p);
  }
  void JobEnd(const PlotJobInfo& job) override {
    if (!writer_) return;
    writer_->JobEnd(job);
    writer_->Finish();
    for (const std::string& p : writer_->notes()) AddProblem(p);
    for (const std::string& p : writer_->outputProblems()) AddProblem(p);
    const std::string part = final_ + ".part";
    bool whole = !writer_->outputFailed();
    if (whole && format_ == PlotFormat::kPdf) {
      std::string why;
      whole = document_->SaveAs(part, why);
      if (!whole) AddProblem(Shown(final_) + ": " + why);
    }
    if (whole && std::rename(part.c_str(), final_.c_str()) != 0) {
      AddProblem(Shown(final_) + ": cannot be written");
    }
    std::remove(part.c_str());
    writer_.reset();
  }
  void Problem(uint64_t offset, const std::string& message) override {
    AddProblem(Shown(path()) + ": " + ProblemText(offset, message));
  }
  const std::string& Shown(const std::string& file) const {
    return report_.to ? report_.shown : file;
  }
  void AddProblem(const std::string& text) {
    if (problems_.size() < kMaxProblems) problems_.push_back(text);
  }

  const std::string output_;
  const PlotFormat format_;
  const int maxPages_;
  const PlotSinkReport report_;
  const PlotPageAddition addToPage_;
  // Program thread.
  std::thread worker_;
  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_, changed_;
  std::deque<std::string> queue_;
  bool busy_ = false;
  bool stop_ = false;
  // Drawing thread (and the program thread while no drawing thread runs).
  int pictures_ = 0;   // jobs drawn in this run
  int skipped_ = 0;    // jobs beyond maxPages_
  std::string final_;  // the file the job being drawn goes to
  std::unique_ptr<PlotParser> parser_;
  std::unique_ptr<PdfWriter> document_;  // the PDF's pages so far
  std::unique_ptr<PlotWriter> writer_;
  std::vector<std::string> problems_;
};

}  // namespace

std::unique_ptr<PrinterSink> MakePlotSink(const std::string& setting, int maxPages,
                                          PlotSinkReport report, PlotPageAddition addToPage) {
  constexpr std::string_view kPrefix = "plot:";
  if (setting.compare(0, kPrefix.size(), kPrefix) != 0) return nullptr;
  const std::string path = setting.substr(kPrefix.size());
  PlotFormat format = PlotFormat::kPdf;
  if (path.empty() || !PlotFormatOfPath(path, format)) return nullptr;
  return std::make_unique<PlotSink>(path, format, setting,
                                    maxPages > 0 ? maxPages : kDefaultMaxPages, std::move(report),
                                    std::move(addToPage));
}

}  // namespace mz
