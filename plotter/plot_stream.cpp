/*
 * Splits a printer byte stream into jobs and strokes and hands them to a listener as they are
 * recognised. Feed collects bytes that may arrive in pieces of any size and runs the step of the
 * current state (idle, LIPS or NEC) until a step needs more. A step that cannot decide yet
 * consumes nothing and is run again on the next Feed. Finish must come last: it lets the steps
 * judge what is cut short and closes an open job. Strokes pass through Emit, which announces the
 * job first, so an NEC job can still receive its plot area before the listener hears of it.
 */
#include "plotter/plot_stream.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "printer_language/printer_codes.hpp"

namespace mz {
namespace {

// A LIPS job start as the stream carries it up to the plot area's numbers.
const std::string& LipsStart() {
  // Built on first use and kept for the whole run, so views of it, as StepIdle takes, stay valid.
  static const std::string start = std::string(kLipsJobStart).append(kLipsPlotArea);
  return start;
}

// Both job starts are looked for only at this byte, which makes it the point where reading resumes
// after unreadable bytes.
constexpr char kEsc = kJobStartLead;
constexpr char kFs = kNecJobEnd[0];  // begins the NEC job end
constexpr char kRs = kLipsCommandEnd;
// Where a LIPS command that is not read ends: after its RS, or before the next job start.
constexpr char kLipsSkipTo[] = {kRs, kEsc, '\0'};

// The plot area taken when a job does not give one: A3.
constexpr double kDefaultWidth = 35000;
constexpr double kDefaultHeight = 27500;
// A plot area beyond this (100 m) is not a sheet of paper.
constexpr double kMaxArea = 1e7;

// The longest commands the printer layer writes (a run of lines), looked for before giving up
// on a command's end.
constexpr size_t kMaxLipsCommand = kLipsLongestCommand;
constexpr size_t kMaxNecCommand = kHpglLongestCommand;

// kPartial means that the bytes so far agree but the pattern goes on: a step then waits, or at the
// end of the stream treats the item as cut short.
enum class Match { kFull, kPartial, kNo };

// Against the pattern "ABC", "ABCD" gives kFull, "AB" kPartial and "AX" kNo. Empty input would
// give kPartial, so the steps return on it before they get here.
Match MatchPrefix(std::string_view avail, std::string_view pattern) {
  const size_t n = std::min(avail.size(), pattern.size());
  if (avail.substr(0, n) != pattern.substr(0, n)) return Match::kNo;
  return n == pattern.size() ? Match::kFull : Match::kPartial;
}

std::string HexByte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", b);
  return text;
}

// Fifteen significant digits without padding zeros: 35000 comes out as "35000" and 0.5 as "0.5".
std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// A number as the program writes it into HP-GL: "-12", ".5", "1000.057", "1D+16" (D or E).
bool ReadHpglNumber(std::string_view s, size_t& pos, double& value) {
  // Most are whole numbers of a few digits: those are exact in a double as they are summed.
  {
    // Works on a copy of pos, so that the general reading below starts again from the sign when
    // this one gives up.
    size_t p = pos;
    const bool negative = p < s.size() && s[p] == '-';
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
    const size_t first = p;
    int64_t whole = 0;
    // Fifteen digits stay below 2^53, so the sum converts to double without rounding.
    while (p < s.size() && p - first < 15 && s[p] >= '0' && s[p] <= '9') {
      whole = whole * 10 + (s[p++] - '0');
    }
    // A sixteenth digit, a point or an exponent means that the number goes on. "-12" ends here as
    // -12; "1000.057" stops at the point and is read again below.
    const bool more = p < s.size() && ((s[p] >= '0' && s[p] <= '9') || s[p] == '.' || s[p] == 'D' ||
                                       s[p] == 'd' || s[p] == 'E' || s[p] == 'e');
    if (p > first && !more) {
      const auto v = static_cast<double>(whole);
      value = negative ? -v : v;
      pos = p;
      return true;
    }
  }
  // A copy in the form std::from_chars takes: no leading plus, and "e" for the exponent, so
  // "+1D+16" becomes "1e+16".
  char text[64];
  size_t n = 0;
  auto put = [&](char c) {
    // At most 63 characters fit; a longer number is refused rather than cut.
    if (n + 1 >= sizeof text) return false;
    text[n++] = c;
    return true;
  };
  size_t p = pos;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) {
    if (s[p] == '-' && !put('-')) return false;
    ++p;
  }
  // Counts digits on both sides of the point, so ".5" and "5." pass while "-" and "." fail.
  int digits = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    if (!put(s[p++])) return false;
    ++digits;
  }
  if (p < s.size() && s[p] == '.') {
    if (!put(s[p++])) return false;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      if (!put(s[p++])) return false;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (p < s.size() && (s[p] == 'D' || s[p] == 'd' || s[p] == 'E' || s[p] == 'e')) {
    if (!put('e')) return false;
    ++p;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) {
      if (!put(s[p++])) return false;
    }
    int expDigits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      if (!put(s[p++])) return false;
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  double v = 0;
  const auto r = std::from_chars(text, text + n, v);
  // The whole copy must be used, and a value out of the range of double is refused. On failure pos
  // still points at the number's start, which NecCommand puts in its message.
  if (r.ec != std::errc{} || r.ptr != text + n || !std::isfinite(v)) return false;
  value = v;
  pos = p;
  return true;
}

bool IsLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool IsBlank(uint8_t b) { return b == ' ' || b == '\r' || b == '\n' || b == '\t'; }

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

std::string ProblemText(uint64_t offset, const std::string& message) {
  return "offset " + std::to_string(offset) + ": " + message;
}

// Reported offsets count from baseOffset; the plot sink passes the size it gets on opening, so its
// messages continue from there.
PlotParser::PlotParser(PlotListener& listener, uint64_t baseOffset)
    : listener_(listener), offset_(baseOffset) {}

void PlotParser::Feed(std::string_view bytes) {
  pending_.append(bytes);
  for (;;) {
    Step step = Step::kNeedMore;
    switch (state_) {
      case State::kIdle:
        step = StepIdle();
        break;
      case State::kLips:
        step = StepLips();
        break;
      case State::kNec:
        step = StepNec();
        break;
    }
    // A step that returns kDone has consumed bytes or changed the state, which is what lets this
    // loop end.
    if (step == Step::kNeedMore) break;
  }
  // Consumed bytes are dropped once per call, not per step: this saves moving the rest each time
  // and keeps the views into pending_ valid while a step runs.
  pending_.erase(0, head_);
  head_ = 0;
}

// With finishing_ set, the empty Feed makes the steps settle what they would otherwise wait for.
// Nothing here clears the flag, so no further bytes of the stream should follow.
void PlotParser::Finish() {
  finishing_ = true;
  Feed({});
  if (state_ != State::kIdle) {
    Report(offset_, "the stream ends inside the job that starts at offset " +
                        std::to_string(job_.startOffset) + " (no job end)");
    EndJob(false, offset_);
  }
}

// The two counters move together: offset_ is the stream position of the byte at pending_[head_].
// Code that needs the position of a command has to save it before consuming.
void PlotParser::Consume(size_t n) {
  head_ += n;
  offset_ += n;
}

// After kMaxProblems messages one closing notice goes out, then nothing; the counter stops one
// past the limit.
void PlotParser::Report(uint64_t offset, const std::string& message) {
  if (problems_ < kMaxProblems) {
    listener_.Problem(offset, message);
  } else if (problems_ == kMaxProblems) {
    listener_.Problem(offset, "further problems are not reported");
  }
  if (problems_ <= kMaxProblems) ++problems_;
}

// One run of unreadable bytes gives one message, however many steps or pieces it takes. The flag
// is cleared by the next complete command or by the start or end of a job.
void PlotParser::Skip(size_t n, const std::string& why) {
  if (!skipping_) Report(offset_, why);
  skipping_ = true;
  Consume(n);
}

// The listener is not told yet. A LIPS job brings its area along; an NEC job has none until SC or
// the default in EnsureJobStarted.
void PlotParser::StartJob(PlotLanguage language, double width, double height, uint64_t offset) {
  job_ = PlotJobInfo{};
  job_.number = ++jobCount_;
  job_.language = language;
  job_.width = width;
  job_.height = height;
  job_.startOffset = offset;
  jobAnnounced_ = false;
  haveArea_ = language == PlotLanguage::kLips;
  penDown_ = false;
  relative_ = false;
  penX_ = penY_ = 0;
  state_ = language == PlotLanguage::kLips ? State::kLips : State::kNec;
  skipping_ = false;
}

// Runs before each stroke and at the job's end, so JobStart comes before Draw and JobEnd even for
// a job that draws nothing. From then on the page size is fixed.
void PlotParser::EnsureJobStarted() {
  if (jobAnnounced_) return;
  if (!haveArea_) {
    Report(job_.startOffset,
           "the NEC job has no SC before its first drawing command; "
           "the plot area is taken as A3 (35000 x 27500)");
    job_.width = kDefaultWidth;
    job_.height = kDefaultHeight;
    haveArea_ = true;
  }
  jobAnnounced_ = true;
  listener_.JobStart(job_);
}

// endOffset is the position just after the job's last byte; callers that read a job end consume it
// first.
void PlotParser::EndJob(bool ended, uint64_t endOffset) {
  EnsureJobStarted();
  job_.ended = ended;
  job_.endOffset = endOffset;
  state_ = State::kIdle;
  skipping_ = false;
  listener_.JobEnd(job_);
}

void PlotParser::Emit(PlotPrimitive p) {
  EnsureJobStarted();
  listener_.Draw(p);
}

PlotParser::Step PlotParser::StepIdle() {
  const std::string_view avail = std::string_view(pending_).substr(head_);
  if (avail.empty()) return Step::kNeedMore;
  if (avail[0] != kEsc) {
    const size_t esc = avail.find(kEsc);
    // Stops in front of the ESC, so that the next step can test it as a job start.
    Skip(esc == std::string_view::npos ? avail.size() : esc,
         "byte " + HexByte(static_cast<uint8_t>(avail[0])) +
             " outside a job; skipped to the next job start");
    return Step::kDone;
  }
  const std::string_view lipsStart = LipsStart();
  // Both patterns are tried before deciding, since the bytes so far may still agree with either
  // one.
  const Match lips = MatchPrefix(avail, lipsStart);
  const Match nec = MatchPrefix(avail, kNecJobStart);
  if (lips == Match::kFull) {
    size_t pos = lipsStart.size();
    double w = 0, h = 0;
    LipsRead r = DecodeLipsNumber(avail, pos, w);
    if (r == LipsRead::kOk) r = DecodeLipsNumber(avail, pos, h);
    // Two readable numbers are not enough: the byte that ends the job start has to be there too.
    if (r == LipsRead::kOk && pos >= avail.size()) r = LipsRead::kShort;
    if (r == LipsRead::kOk && avail[pos] != kRs) r = LipsRead::kBad;
    // Nothing has been consumed, so the whole job start is read again once more bytes are there.
    if (r == LipsRead::kShort && !finishing_) return Step::kNeedMore;
    const uint64_t start = offset_;
    if (r == LipsRead::kShort) {
      Report(start, "the LIPS job start is cut short");
      Consume(avail.size());
      return Step::kDone;
    }
    if (r == LipsRead::kOk && w > 0 && h > 0 && w <= kMaxArea && h <= kMaxArea) {
      Consume(pos + 1);
      StartJob(PlotLanguage::kLips, w, h, start);
    } else {
      Report(start + lipsStart.size(),
             "the LIPS job start has no usable plot area; it is taken as A3 (35000 x 27500)");
      // Only the fixed part is consumed; what stands in place of the numbers is left for StepLips
      // to read or skip.
      Consume(lipsStart.size());
      StartJob(PlotLanguage::kLips, kDefaultWidth, kDefaultHeight, start);
    }
    return Step::kDone;
  }
  if (nec == Match::kFull) {
    const uint64_t start = offset_;
    Consume(kNecJobStart.size());
    // The size 0 x 0 only holds the place until SC or the default area replaces it.
    StartJob(PlotLanguage::kNec, 0, 0, start);
    return Step::kDone;
  }
  const bool partial = lips == Match::kPartial || nec == Match::kPartial;
  if (partial && !finishing_) return Step::kNeedMore;
  // Searches from the second byte: the ESC at the front has been rejected, and finding it again
  // would skip nothing and loop forever.
  const size_t esc = avail.find(kEsc, 1);
  Skip(esc == std::string_view::npos ? avail.size() : esc,
       partial ? std::string("the stream ends inside a job start")
               : "ESC at offset " + std::to_string(offset_) +
                     " begins no known job start; skipped to the next one");
  return Step::kDone;
}

PlotParser::Step PlotParser::StepLips() {
  const std::string_view avail = std::string_view(pending_).substr(head_);
  if (avail.empty()) return Step::kNeedMore;
  const auto b = static_cast<uint8_t>(avail[0]);
  // The ESC is not consumed: the open job is closed as not ended, and StepIdle then reads the same
  // byte as the next job start.
  if (avail[0] == kEsc) {
    Report(offset_, "a new job starts inside the LIPS job that starts at offset " +
                        std::to_string(job_.startOffset) + " (no job end)");
    EndJob(false, offset_);
    return Step::kDone;
  }
  if (avail[0] == kLipsJobEnd[0]) {
    // With kNo the byte falls through to the command handling below.
    const Match m = MatchPrefix(avail, kLipsJobEnd);
    if (m == Match::kFull) {
      Consume(kLipsJobEnd.size());
      EndJob(true, offset_);
      return Step::kDone;
    }
    if (m == Match::kPartial && !finishing_) return Step::kNeedMore;
    if (m == Match::kPartial) {
      Report(offset_, "the LIPS job end is cut short");
      Consume(avail.size());
      EndJob(false, offset_);
      return Step::kDone;
    }
  }
  const char command = avail[0];
  if (command == kLipsLine || command == kLipsCircle || command == kLipsArc[0]) {
    // The search never goes beyond the longest command, so the verdict does not depend on how the
    // stream was cut into pieces.
    const size_t rs = avail.substr(0, kMaxLipsCommand).find(kRs);
    if (rs == std::string_view::npos) {
      if (avail.size() < kMaxLipsCommand && !finishing_) return Step::kNeedMore;
      if (avail.size() < kMaxLipsCommand) {
        Report(offset_, "the LIPS command " + HexByte(b) + " is cut short (no 1Eh)");
        Consume(avail.size());
      } else {
        Skip(kMaxLipsCommand, "the LIPS command " + HexByte(b) + " has no end (1Eh)");
      }
      return Step::kDone;
    }
    const std::string_view body = avail.substr(0, rs);
    // A circle takes three numbers, an arc five; a line a start point and one offset or more
    // (a run of lines, each offset from the point before it).
    bool ok = command != kLipsArc[0] || body.starts_with(kLipsArc);
    size_t pos = command == kLipsArc[0] ? kLipsArc.size() : 1;
    // The member is reused so that its memory is kept from one command to the next.
    std::vector<double>& v = numbers_;
    v.clear();
    while (ok && pos < body.size()) {
      double value = 0;
      ok = DecodeLipsNumber(body, pos, value) == LipsRead::kOk;
      v.push_back(value);
    }
    if (command == kLipsLine) {
      // A start point and at least one offset, all in pairs: 4, 6, 8 numbers and so on.
      ok = ok && v.size() >= 4 && v.size() % 2 == 0;
    } else {
      ok = ok && v.size() == (command == kLipsCircle ? 3u : 5u);
      // Pads a circle's three numbers with zeros, so that the angles can be read below for both
      // shapes.
      v.resize(5);
    }
    // Saved before Consume moves offset_ on; every segment of a run carries the offset of its
    // command.
    const uint64_t at = offset_;
    if (!ok) {
      Report(at, "the LIPS command " + HexByte(b) + " is not readable; skipped");
      Consume(rs + 1);
      return Step::kDone;
    }
    Consume(rs + 1);
    skipping_ = false;
    PlotPrimitive p;
    p.offset = at;
    if (command == kLipsLine) {
      p.kind = PlotPrimitive::Kind::kSegment;
      // The start point goes into the end fields because each round first moves the end to the
      // beginning. The numbers 10, 20, 5, 0, 0, 5 give (10, 20)-(15, 20) and then (15, 20)-(15,
      // 25).
      p.x2 = v[0];
      p.y2 = v[1];
      for (size_t k = 2; k + 1 < v.size(); k += 2) {
        p.x1 = p.x2;
        p.y1 = p.y2;
        p.x2 += v[k];
        p.y2 += v[k + 1];
        Emit(p);
      }
      return Step::kDone;
    } else {
      p.kind = command == kLipsCircle ? PlotPrimitive::Kind::kCircle : PlotPrimitive::Kind::kArc;
      p.cx = v[0];
      p.cy = v[1];
      p.radius = v[2];
      p.startDegrees = v[3];
      p.sweepDegrees = v[4];
    }
    Emit(p);
    return Step::kDone;
  }
  // Anything else: skip to the end of the command it may belong to, looked for as far as the
  // longest command reaches (however the stream comes in pieces, the same bytes are skipped).
  const std::string_view window = avail.substr(0, kMaxLipsCommand);
  // The array is taken as a C string, so its closing zero ends the set and is not searched for.
  const size_t rs = window.find_first_of(kLipsSkipTo);
  if (rs == std::string_view::npos && window.size() < kMaxLipsCommand && !finishing_) {
    return Step::kNeedMore;
  }
  size_t n = window.size();
  // An RS belongs to the skipped command and goes with it; an ESC stays, as it may start the next
  // job.
  if (rs != std::string_view::npos) n = avail[rs] == kRs ? rs + 1 : rs;
  Skip(n, "byte " + HexByte(b) + " begins no LIPS command; skipped");
  return Step::kDone;
}

PlotParser::Step PlotParser::StepNec() {
  const std::string_view avail = std::string_view(pending_).substr(head_);
  if (avail.empty()) return Step::kNeedMore;
  const auto b = static_cast<uint8_t>(avail[0]);
  // Separators leave skipping_ as it is, so unreadable bytes on both sides of a blank still count
  // as one run.
  if (IsBlank(b) || b == ';') {
    Consume(1);
    return Step::kDone;
  }
  if (avail[0] == kEsc) {
    Report(offset_, "a new job starts inside the NEC job that starts at offset " +
                        std::to_string(job_.startOffset) + " (no job end)");
    EndJob(false, offset_);
    return Step::kDone;
  }
  if (avail[0] == kFs) {
    const Match m = MatchPrefix(avail, kNecJobEnd);
    if (m == Match::kFull) {
      Consume(kNecJobEnd.size());
      EndJob(true, offset_);
      return Step::kDone;
    }
    if (m == Match::kPartial && !finishing_) return Step::kNeedMore;
    if (m == Match::kPartial) {
      Report(offset_, "the NEC job end is cut short");
      Consume(avail.size());
      EndJob(false, offset_);
      return Step::kDone;
    }
    // Just this one byte is dropped; what follows may be a readable command.
    Skip(1, "byte 1Ch begins no NEC job end; skipped");
    return Step::kDone;
  }
  if (IsLetter(b)) {
    const size_t limit = std::min(avail.size(), kMaxNecCommand);
    size_t end = 0;
    while (end < limit && avail[end] != ';' && avail[end] != kFs && avail[end] != kEsc) ++end;
    // Reaching the limit means that no terminator was seen; below, that is either a reason to
    // wait, a cut command or one without an end.
    if (end == limit) end = std::string_view::npos;
    const uint64_t at = offset_;
    if (end == std::string_view::npos) {
      if (avail.size() < kMaxNecCommand && !finishing_) return Step::kNeedMore;
      if (avail.size() < kMaxNecCommand) {
        Report(at, "the HP-GL command is cut short; not drawn");
        Consume(avail.size());
      } else {
        Skip(kMaxNecCommand, "the HP-GL command has no end (;)");
      }
      return Step::kDone;
    }
    const std::string_view text = avail.substr(0, end);  // pending_ stays as it is meanwhile
    // Only the semicolon belongs to the command. An FS or ESC also ends it but stays for the next
    // step, which needs it to see the job's end or a new start.
    Consume(avail[end] == ';' ? end + 1 : end);
    skipping_ = false;
    NecCommand(text, at);
    return Step::kDone;
  }
  // The run may reach the end of the buffer; the next Feed then continues it without a second
  // message.
  size_t n = 1;
  while (n < avail.size() && !IsLetter(static_cast<uint8_t>(avail[n])) && avail[n] != kFs &&
         avail[n] != kEsc) {
    ++n;
  }
  Skip(n, "byte " + HexByte(b) + " begins no HP-GL command; skipped");
  return Step::kDone;
}

// The pen position follows every move, drawn or not, because relative moves, circles and arcs
// start from it.
void PlotParser::NecLineTo(double x, double y, uint64_t offset) {
  if (penDown_) {
    PlotPrimitive p;
    p.kind = PlotPrimitive::Kind::kSegment;
    p.x1 = penX_;
    p.y1 = penY_;
    p.x2 = x;
    p.y2 = y;
    p.offset = offset;
    Emit(p);
  }
  penX_ = x;
  penY_ = y;
}

void PlotParser::NecCommand(std::string_view text, uint64_t offset) {
  if (text.size() < 2 || !IsLetter(static_cast<uint8_t>(text[1]))) {
    Report(offset, '"' + std::string(text.substr(0, 8)) + "\" is no HP-GL command; skipped");
    return;
  }
  // Clearing bit 20h turns a letter into upper case ("p", 70h, into "P", 50h). This holds for
  // letters only; StepNec has checked the first and the test above the second.
  const char name[3] = {static_cast<char>(text[0] & ~0x20), static_cast<char>(text[1] & ~0x20),
                        '\0'};
  auto is = [&](const char(&command)[3]) { return name[0] == command[0] && name[1] == command[1]; };
  std::vector<double>& v = numbers_;
  v.clear();
  size_t pos = 2;
  // All numbers are read before the command takes effect, so a bad one leaves the pen and modes
  // unchanged. Commas are optional where a sign separates: "1-2" reads as 1 and -2. A comma at the
  // end is accepted, two in a row are a bad number.
  for (;;) {
    while (pos < text.size() && IsBlank(static_cast<uint8_t>(text[pos]))) ++pos;
    if (pos >= text.size()) break;
    double value = 0;
    if (!ReadHpglNumber(text, pos, value)) {
      Report(offset, "the HP-GL command " + std::string(name) + " has a bad number at offset " +
                         std::to_string(offset + pos) + "; skipped");
      return;
    }
    v.push_back(value);
    while (pos < text.size() && IsBlank(static_cast<uint8_t>(text[pos]))) ++pos;
    if (pos < text.size() && text[pos] == ',') ++pos;
  }
  auto wrongCount = [&]() {
    Report(offset, "the HP-GL command " + std::string(name) + " has " + std::to_string(v.size()) +
                       " numbers; skipped");
  };
  if (is("IN")) {
    // Resets the pen and the mode but keeps a plot area that SC has already given.
    penDown_ = false;
    relative_ = false;
    penX_ = penY_ = 0;
  } else if (is("IP")) {
    // Only the count is checked; the numbers have no effect on the drawing.
    if (!v.empty() && v.size() != 4) wrongCount();
  } else if (is("SC")) {
    if (v.empty()) return;
    if (v.size() != 4) return wrongCount();
    // The plot area is the rectangle the four numbers span, in paper units, not mirrored.
    const double x0 = std::min(v[0], v[1]), y0 = std::min(v[2], v[3]);
    // The first two numbers are the x range, the last two the y range: "SC0,35000,27500,0" gives
    // the origin (0, 0), width 35000 and height 27500.
    const double w = std::fabs(v[0] - v[1]), h = std::fabs(v[3] - v[2]);
    // The listener has already received the size with JobStart. Before that, a later usable SC
    // replaces an earlier one.
    if (jobAnnounced_) {
      Report(offset, "SC after the first drawing command; the page keeps its size");
    } else if (w > 0 && h > 0 && w <= kMaxArea && h <= kMaxArea) {
      job_.x0 = x0;
      job_.y0 = y0;
      job_.width = w;
      job_.height = h;
      haveArea_ = true;
    } else {
      Report(offset, "SC" + Number(v[0]) + "," + Number(v[1]) + "," + Number(v[2]) + "," +
                         Number(v[3]) + " is no usable plot area");
    }
  } else if (is("PU") || is("PD") || is("PA") || is("PR")) {
    // Tested before the pen or mode changes, so a command with an odd count has no effect at all.
    if (v.size() % 2 != 0) return wrongCount();
    // Set before the moves, so that PU travels without drawing and PD draws all the way. Without
    // numbers the commands only switch the pen or the mode.
    if (is("PU")) penDown_ = false;
    if (is("PD")) penDown_ = true;
    if (is("PA")) relative_ = false;
    if (is("PR")) relative_ = true;
    // In relative mode (PR until PA) the pairs of PU, PD and PR move the pen by their amounts.
    for (size_t k = 0; k < v.size(); k += 2) {
      // With the pen at (100, 100), "PR10,0,0,10" goes to (110, 100) and then to (110, 110).
      const double x = relative_ ? penX_ + v[k] : v[k], y = relative_ ? penY_ + v[k + 1] : v[k + 1];
      // Each number is finite, but a relative sum can still overflow; the pen then stays at the
      // last point reached.
      if (!std::isfinite(x) || !std::isfinite(y)) {
        Report(offset, "the HP-GL command " + std::string(name) +
                           " moves the pen beyond the numbers; the rest is skipped");
        return;
      }
      NecLineTo(x, y, offset);
    }
  } else if (is("CI")) {
    // A second number is accepted but not used. The circle is drawn whether the pen is up or down,
    // and the pen stays at its centre.
    if (v.size() != 1 && v.size() != 2) return wrongCount();
    PlotPrimitive p;
    p.kind = PlotPrimitive::Kind::kCircle;
    p.cx = penX_;
    p.cy = penY_;
    p.radius = std::fabs(v[0]);
    p.offset = offset;
    Emit(p);
  } else if (is("AA")) {
    if (v.size() != 3 && v.size() != 4) return wrongCount();
    PlotPrimitive p;
    p.kind = PlotPrimitive::Kind::kArc;
    p.cx = v[0];
    p.cy = v[1];
    // The arc begins at the pen, so the radius and start angle follow from its distance and
    // direction from the centre. From (10, 0) around (0, 0) with a sweep of 90, the radius is 10,
    // the start angle 0 and the pen ends at about (0, 10).
    p.radius = std::hypot(penX_ - v[0], penY_ - v[1]);
    p.startDegrees = p.radius > 0 ? Degrees(std::atan2(penY_ - v[1], penX_ - v[0])) : 0.0;
    p.sweepDegrees = v[2];
    p.offset = offset;
    // With the pen up nothing is drawn, but the pen still moves to the arc's end below.
    if (penDown_) Emit(p);
    const double end = Radians(p.startDegrees + p.sweepDegrees);
    const double x = v[0] + p.radius * std::cos(end), y = v[1] + p.radius * std::sin(end);
    // If the end point is not finite, the pen keeps its place, so later strokes still start from a
    // usable point.
    if (std::isfinite(x) && std::isfinite(y)) {
      penX_ = x;
      penY_ = y;
    }
  } else {
    Report(offset,
           "the HP-GL command " + std::string(name) + " is not in the plotter's subset; skipped");
  }
}

void PlotCollector::JobStart(const PlotJobInfo& job) { out_.jobs.push_back(PlotJob{job, {}}); }
// Relies on the parser's order: JobStart has added the job before a stroke or the job's end
// arrives.
void PlotCollector::Draw(const PlotPrimitive& p) { out_.jobs.back().primitives.push_back(p); }
// Replaces the copy taken at JobStart, since ended and endOffset are known only now.
void PlotCollector::JobEnd(const PlotJobInfo& job) { out_.jobs.back().info = job; }
void PlotCollector::Problem(uint64_t offset, const std::string& message) {
  out_.problems.push_back(PlotProblem{offset, message});
}

// Takes the whole stream in one piece. Without Finish, a last job that has no end would never get
// its JobEnd, and a command cut short would go unreported.
ParsedPlot ParsePlot(std::string_view bytes) {
  ParsedPlot out;
  PlotCollector collector(out);
  PlotParser parser(collector);
  parser.Feed(bytes);
  parser.Finish();
  return out;
}

}  // namespace mz
