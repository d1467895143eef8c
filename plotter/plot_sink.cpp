#include "plotter/plot_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "plotter/plot_render.hpp"
#include "plotter/plot_stream.hpp"

namespace mz {
namespace {

constexpr size_t kCapacity = 64 * 1024;
constexpr size_t kMaxQueued = 16;  // chunks waiting for the drawing thread: 1 MiB at most
constexpr size_t kMaxProblems = 100;

// The drawing runs on a thread of its own, beside the program that prints: it gets the bytes
// in the chunks that went to the raw file, parses them once and draws each job as it comes.
// Flush waits until everything handed over is drawn, so the files are complete whenever the
// program waits for the user.
class PlotSink : public PrinterSink, private PlotListener {
 public:
  PlotSink(std::string output, PlotFormat format)
      : output_(std::move(output)), raw_(output_ + ".prn"), format_(format) {
    buffer_.reserve(kCapacity);
  }
  ~PlotSink() override { Close(); }

  bool Open() override {
    if (fd_ >= 0) {
      Flush();
      return true;
    }
    fd_ = ::open(raw_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    const uint64_t at = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (!started_) {
      sessionStart_ = at;
      drawnEnd_ = at;
      started_ = true;
    }
    parser_ = std::make_unique<PlotParser>(static_cast<PlotListener&>(*this), at);
    stop_ = false;
    worker_ = std::thread([this] { Work(); });
    return true;
  }
  bool Write(uint8_t byte) override {
    if (fd_ < 0) return false;
    if (buffer_.size() >= kCapacity && !FlushBuffer()) return false;
    buffer_.push_back(byte);
    return true;
  }
  void Flush() override {
    FlushBuffer();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }
  void Close() override {
    if (fd_ < 0) return;
    FlushBuffer();
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    for (const std::string& p : problems_) std::fprintf(stderr, "plot: %s\n", p.c_str());
    problems_.clear();
  }

 private:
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
      room_.notify_all();
      parser_->Feed(chunk);
      {
        std::lock_guard lock(mutex_);
        busy_ = false;
      }
      idle_.notify_all();
    }
    parser_->Finish();  // a job left open is drawn as far as it went
    parser_.reset();
    writer_.reset();
  }

  void JobStart(const PlotJobInfo& job) override {
    // Each job's file is written beside its name and renamed at the job's end, so that the
    // output is always whole. The PDF is made again with every job: the pages of the jobs
    // before it, read back from the raw file, then this one as it comes.
    final_ = format_ == PlotFormat::kPdf ? output_ : JobOutputPath(output_, ++pictures_);
    writer_ = std::make_unique<PlotWriter>(PlotOutput{final_ + ".part", format_, 150, 1});
    if (format_ == PlotFormat::kPdf && drawnEnd_ > sessionStart_) {
      std::string error;
      if (!RenderPlotFile(raw_, sessionStart_, drawnEnd_, *writer_, error)) AddProblem(error);
    }
    writer_->JobStart(job);
  }
  void Draw(const PlotPrimitive& p) override {
    if (writer_) writer_->Draw(p);
  }
  void JobEnd(const PlotJobInfo& job) override {
    if (!writer_) return;
    writer_->JobEnd(job);
    writer_->Finish();
    for (const std::string& p : writer_->outputProblems()) AddProblem(p);
    const std::string part = final_ + ".part";
    if (!writer_->outputFailed() && std::rename(part.c_str(), final_.c_str()) != 0) {
      AddProblem(final_ + ": cannot be written");
    }
    std::remove(part.c_str());
    writer_.reset();
    drawnEnd_ = job.endOffset;
  }
  void Problem(uint64_t offset, const std::string& message) override {
    AddProblem(raw_ + ": " + ProblemText(offset, message));
  }
  void AddProblem(const std::string& text) {
    if (problems_.size() < kMaxProblems) problems_.push_back(text);
  }

  // Program thread: the buffer to the raw file, and what was written to the drawing thread.
  bool FlushBuffer() {
    if (fd_ < 0 || buffer_.empty()) return true;
    size_t written = 0;
    bool ok = true;
    while (written < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      written += static_cast<size_t>(n);
    }
    if (written > 0) {
      std::string chunk(reinterpret_cast<const char*>(buffer_.data()), written);
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
        queue_.push_back(std::move(chunk));
      }
      wake_.notify_all();
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(written));
    return ok;
  }

  const std::string output_;
  const std::string raw_;
  const PlotFormat format_;
  // Program thread.
  int fd_ = -1;
  bool started_ = false;
  std::vector<uint8_t> buffer_;
  std::thread worker_;
  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_, room_, idle_;
  std::deque<std::string> queue_;
  bool busy_ = false;
  bool stop_ = false;
  // Drawing thread (and the program thread while no drawing thread runs).
  uint64_t sessionStart_ = 0;  // where this run's bytes begin in the raw file
  uint64_t drawnEnd_ = 0;      // the end of the last job drawn
  int pictures_ = 0;
  std::string final_;  // the file the job being drawn goes to
  std::unique_ptr<PlotParser> parser_;
  std::unique_ptr<PlotWriter> writer_;
  std::vector<std::string> problems_;
};

}  // namespace

std::unique_ptr<PrinterSink> MakePlotSink(const std::string& setting) {
  constexpr std::string_view kPrefix = "plot:";
  if (setting.compare(0, kPrefix.size(), kPrefix) != 0) return nullptr;
  const std::string path = setting.substr(kPrefix.size());
  PlotFormat format = PlotFormat::kPdf;
  if (path.empty() || !PlotFormatOfPath(path, format)) return nullptr;
  return std::make_unique<PlotSink>(path, format);
}

}  // namespace mz
