// Reading a printer stream as the hard copy writes it: one or more jobs of LIPS vector commands
// or of HP-GL behind the NEC control prefix, told apart by their job starts, turned into the
// primitives each job draws in paper units (0.01 mm, (0, 0) at the lower left, y up). The parser
// takes the bytes in pieces of any size and never fails: what it cannot read becomes a problem
// naming the byte offset, and it carries on from the next command or job start it recognises.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mz {

enum class PlotLanguage { kLips, kNec };

struct PlotPrimitive {
  enum class Kind { kSegment, kCircle, kArc };
  Kind kind = Kind::kSegment;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // segment ends
  double cx = 0, cy = 0, radius = 0;      // circle and arc
  double startDegrees = 0;                // arc: from the positive x axis, counter-clockwise
  double sweepDegrees = 0;                // arc: counter-clockwise when positive
  uint64_t offset = 0;                    // stream offset of the command that drew it
};

struct PlotJobInfo {
  int number = 0;  // 1 for the first job of the stream
  PlotLanguage language = PlotLanguage::kLips;
  double x0 = 0, y0 = 0;  // lower left corner of the plot area, paper units
  double width = 0;       // plot area in paper units
  double height = 0;
  uint64_t startOffset = 0;  // first byte of the job start
  uint64_t endOffset = 0;    // one past the job end (at JobEnd)
  bool ended = false;        // false: the stream ended or a new job began inside this one
};

class PlotListener {
 public:
  virtual ~PlotListener() = default;
  // Before the job's first primitive; the plot area is known by then.
  virtual void JobStart(const PlotJobInfo& job) { (void)job; }
  virtual void Draw(const PlotPrimitive& primitive) { (void)primitive; }
  virtual void JobEnd(const PlotJobInfo& job) { (void)job; }
  virtual void Problem(uint64_t offset, const std::string& message) {
    (void)offset;
    (void)message;
  }
};

class PlotParser {
 public:
  // baseOffset: the stream offset of the first byte fed (for a stream read from its middle).
  explicit PlotParser(PlotListener& listener, uint64_t baseOffset = 0);
  void Feed(std::string_view bytes);
  // The end of the stream: a command or job cut short is reported and the open job ended.
  void Finish();

  static constexpr int kMaxProblems = 50;  // further problems are counted in one last message

 private:
  enum class State { kIdle, kLips, kNec };
  enum class Step { kDone, kNeedMore };

  Step StepIdle();
  Step StepLips();
  Step StepNec();
  void Consume(size_t n);
  void Report(uint64_t offset, const std::string& message);
  void StartJob(PlotLanguage language, double width, double height, uint64_t offset);
  void EnsureJobStarted();
  void EndJob(bool ended, uint64_t endOffset);
  void Emit(PlotPrimitive p);
  void NecCommand(std::string_view text, uint64_t offset);
  void NecLineTo(double x, double y, uint64_t offset);
  // A skipped run of bytes is reported once, at its first byte.
  void Skip(size_t n, const std::string& why);

  PlotListener& listener_;
  State state_ = State::kIdle;
  std::string pending_;
  size_t head_ = 0;      // bytes of pending_ already consumed
  uint64_t offset_ = 0;  // stream offset of pending_[head_]
  bool finishing_ = false;
  bool skipping_ = false;
  int problems_ = 0;
  int jobCount_ = 0;
  PlotJobInfo job_;
  bool jobAnnounced_ = false;
  // HP-GL state.
  bool haveArea_ = false;
  bool penDown_ = false;
  bool relative_ = false;  // PR: the pen moves by the numbers of PU, PD and PR
  double penX_ = 0, penY_ = 0;
  std::vector<double> numbers_;  // of the command being read
};

// A whole stream at once: each job with its primitives, and the problems met.
struct PlotJob {
  PlotJobInfo info;
  std::vector<PlotPrimitive> primitives;
};
struct PlotProblem {
  uint64_t offset = 0;
  std::string message;
};
struct ParsedPlot {
  std::vector<PlotJob> jobs;
  std::vector<PlotProblem> problems;
};
ParsedPlot ParsePlot(std::string_view bytes);

// The listener behind ParsePlot: gathers the jobs, their primitives and the problems.
class PlotCollector : public PlotListener {
 public:
  explicit PlotCollector(ParsedPlot& out) : out_(out) {}
  void JobStart(const PlotJobInfo& job) override;
  void Draw(const PlotPrimitive& p) override;
  void JobEnd(const PlotJobInfo& job) override;
  void Problem(uint64_t offset, const std::string& message) override;

 private:
  ParsedPlot& out_;
};

// "offset 1234: message".
std::string ProblemText(uint64_t offset, const std::string& message);

}  // namespace mz
