#include "plotter/plot_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "plotter/plot_render.hpp"
#include "plotter/plot_stream.hpp"

namespace mz {
namespace {

constexpr size_t kCapacity = 64 * 1024;
constexpr size_t kMaxProblems = 100;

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
      started_ = true;
    }
    parser_ = std::make_unique<PlotParser>(static_cast<PlotListener&>(*this), at);
    return true;
  }
  bool Write(uint8_t byte) override {
    if (fd_ < 0) return false;
    if (buffer_.size() >= kCapacity && !FlushBuffer()) return false;
    buffer_.push_back(byte);
    return true;
  }
  void Flush() override { FlushBuffer(); }
  void Close() override {
    if (fd_ < 0) return;
    FlushBuffer();
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    if (parser_) parser_->Finish();  // a job left open is drawn as far as it went
    parser_.reset();
    RenderEnded();
    for (const std::string& p : problems_) std::fprintf(stderr, "plot: %s\n", p.c_str());
    problems_.clear();
  }

 private:
  void JobEnd(const PlotJobInfo& job) override { ended_.push_back(job); }
  void Problem(uint64_t offset, const std::string& message) override {
    AddProblem(raw_ + ": " + ProblemText(offset, message));
  }
  void AddProblem(const std::string& text) {
    if (problems_.size() < kMaxProblems) problems_.push_back(text);
  }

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
    if (parser_ && written > 0) {
      parser_->Feed(std::string_view(reinterpret_cast<const char*>(buffer_.data()), written));
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(written));
    RenderEnded();
    return ok;
  }

  // Draws the jobs that ended since the last call, from the raw file.
  void RenderEnded() {
    if (ended_.empty()) return;
    std::vector<PlotJobInfo> jobs;
    jobs.swap(ended_);
    if (format_ == PlotFormat::kPdf) {
      // The whole PDF again, one page per job of this run, written beside and then renamed so
      // that the file is always a complete document.
      const std::string temp = output_ + ".part";
      PlotWriter writer(PlotOutput{temp, format_, 150, 1});
      Render(sessionStart_, jobs.back().endOffset, writer);
      if (writer.Finish() && writer.jobs() > 0 && std::rename(temp.c_str(), output_.c_str()) != 0) {
        AddProblem(output_ + ": cannot be written");
      }
      std::remove(temp.c_str());
      return;
    }
    for (const PlotJobInfo& job : jobs) {
      PlotWriter writer(PlotOutput{output_, format_, 150, ++pictures_});
      Render(job.startOffset, job.endOffset, writer);
      writer.Finish();
    }
  }

  void Render(uint64_t begin, uint64_t end, PlotWriter& writer) {
    std::string error;
    if (end <= begin) return;
    if (!RenderPlotFile(raw_, begin, end, writer, error)) AddProblem(error);
    for (const std::string& p : writer.outputProblems()) AddProblem(p);
  }

  std::string output_;
  std::string raw_;
  PlotFormat format_;
  int fd_ = -1;
  bool started_ = false;
  uint64_t sessionStart_ = 0;
  int pictures_ = 0;
  std::vector<uint8_t> buffer_;
  std::unique_ptr<PlotParser> parser_;
  std::vector<PlotJobInfo> ended_;
  std::vector<std::string> problems_;
};

}  // namespace

std::unique_ptr<PrinterSink> MakePlotSink(const std::string& spec) {
  constexpr std::string_view kPrefix = "plot:";
  if (spec.compare(0, kPrefix.size(), kPrefix) != 0) return nullptr;
  const std::string path = spec.substr(kPrefix.size());
  PlotFormat format = PlotFormat::kPdf;
  if (path.empty() || !PlotFormatOfPath(path, format)) return nullptr;
  return std::make_unique<PlotSink>(path, format);
}

}  // namespace mz
