#include "dxf/data_check_pieces.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos.hpp"
#include "platform/errors.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mz {
namespace {

// Lines looked at backwards from a piece's end for a code-0 group to cut before.
constexpr int kCutSearchLines = 256;
// The least a piece grows by when no cut was found in it.
constexpr size_t kLeastGrowth = 64;
constexpr int kMostThreads = 8;

// Bytes whose growth leaves the new ones unset: they are read into at once.
class Bytes {
 public:
  const char* data() const { return data_.get(); }
  char* data() { return data_.get(); }
  size_t size() const { return size_; }
  void resize(size_t size) {
    if (size > capacity_) {
      const size_t capacity = std::max(size, capacity_ * 2);
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    size_ = size;
  }
  void clear() { size_ = 0; }
  void assign(const char* from, size_t size) {
    resize(size);
    if (size > 0) std::memcpy(data_.get(), from, size);
  }
  void swap(Bytes& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

// A piece of the input: whole groups from a group's code line, then what follows them; and what
// its thread measured.
struct Piece {
  Bytes bytes;
  int64_t offset = 0;  // of bytes[0] in the file
  GroupSpan::End end = GroupSpan::End::kMore;
  std::exception_ptr failure;  // kFailure: what reading on raised

  // Measured ahead: the first code-0 group (bytes.size() when there is none, or when the groups
  // before it could not be read) and, from it on, the check as it goes on from that head with
  // the circle values unknown.
  size_t headAt = 0;
  bool measured = false;     // a body from headAt on
  bool needsCircle = false;  // a circle of the body took a value from before the piece
  bool ended = false;        // the body reached the end of the check
  DataCheckState body;
  std::exception_ptr error;  // raised in the body, with body as it stood then

  GroupSpan Span() const { return GroupSpan(bytes.data(), bytes.size(), end, failure); }
};

// How the groups of a span ended: the check goes on after them, is over, or was stopped.
enum class SpanEnd { kGoOn, kOver, kStopped };

// Asks once, at the first end of an entity, whether to go on (the check's poll after an
// entity); then no more.
class PollOnce {
 public:
  explicit PollOnce(const std::function<bool()>* poll) : poll_(poll) {}
  bool GoOn() { return poll_ == nullptr || (*std::exchange(poll_, nullptr))(); }

 private:
  const std::function<bool()>* poll_;
};

// The groups of the span from where it stands, the check being after a head, until the group at
// stopAt (not read) or the span's end.
SpanEnd MeasureSpan(GroupSpan& span, GroupView& view, DataCheckState& s, int64_t base,
                    size_t stopAt, PollOnce& poll) {
  while (span.Offset() < stopAt && !span.Exhausted()) {
    ReadGroupView(span, view);
    const DataCheckStep step = TakeGroup(s, view.code, view.value, span);
    if (step == DataCheckStep::kEnded) return SpanEnd::kOver;
    if (step == DataCheckStep::kHead) {
      if (!poll.GoOn()) return SpanEnd::kStopped;
      if (!TakeHead(s, view.value, span, base + static_cast<int64_t>(span.Offset()))) {
        return SpanEnd::kOver;
      }
    }
  }
  return SpanEnd::kGoOn;
}

void MeasureAhead(Piece& piece) {
  GroupSpan span = piece.Span();
  GroupView view;
  piece.headAt = piece.bytes.size();
  piece.measured = piece.needsCircle = piece.ended = false;
  piece.error = nullptr;
  try {
    while (!span.Exhausted()) {
      const size_t at = span.Offset();
      ReadGroupView(span, view);
      if (view.code.OrderKey() == 0) {
        piece.headAt = at;
        break;
      }
    }
  } catch (...) {
    return;  // the groups up to the failure are read in order when the piece is joined
  }
  if (piece.headAt == piece.bytes.size()) return;
  piece.measured = true;
  DataCheckState& body = piece.body;
  body = DataCheckState{};
  body.circle.knownX = body.circle.knownY = body.circle.knownRadius = false;
  PollOnce none(nullptr);
  try {
    piece.ended =
        !TakeHead(body, view.value, span, piece.offset + static_cast<int64_t>(span.Offset())) ||
        MeasureSpan(span, view, body, piece.offset, piece.bytes.size(), none) == SpanEnd::kOver;
  } catch (const NeedsEarlierCircle&) {
    piece.needsCircle = true;
  } catch (...) {
    piece.error = std::current_exception();
  }
}

// What the body measured, after the state that reached its head.
void Splice(DataCheckState& s, const DataCheckState& body) {
  Extents& e = s.extents;
  const Extents& b = body.extents;
  if (b.maxX > e.maxX) e.maxX = b.maxX;
  if (b.maxY > e.maxY) e.maxY = b.maxY;
  if (b.minX < e.minX) e.minX = b.minX;
  if (b.minY < e.minY) e.minY = b.minY;
  const CircleValues& c = body.circle;
  if (c.knownX) s.circle.centreX = c.centreX;
  if (c.knownY) s.circle.centreY = c.centreY;
  if (c.knownRadius) s.circle.radius = c.radius;
  s.mode = body.mode;
  if (body.shown >= 0) s.shown = body.shown;
}

// The piece after the state the pieces before it left, `poll` asked at the end of its first
// entity.
SpanEnd Join(const Piece& piece, DataCheckState& s, const std::function<bool()>& poll) {
  GroupSpan span = piece.Span();
  GroupView view;
  PollOnce once(&poll);
  if (!piece.measured || piece.needsCircle) {
    return MeasureSpan(span, view, s, piece.offset, piece.bytes.size(), once);
  }
  if (const SpanEnd end = MeasureSpan(span, view, s, piece.offset, piece.headAt, once);
      end != SpanEnd::kGoOn) {
    return end;
  }
  // The body's head ends what came before it.
  ReadGroupView(span, view);
  TakeGroup(s, view.code, view.value, span);
  if (!once.GoOn()) return SpanEnd::kStopped;
  Splice(s, piece.body);
  if (piece.error) std::rethrow_exception(piece.error);
  return piece.ended ? SpanEnd::kOver : SpanEnd::kGoOn;
}

// The input cut into pieces in order.
class Cutter {
 public:
  Cutter(DrawingInput& input, size_t pieceBytes)
      : input_(input), pieceBytes_(std::max<size_t>(pieceBytes, 1)), offset_(input.Position()) {}

  bool Done() const { return done_; }

  void Fill(Piece& piece) {
    Bytes& bytes = piece.bytes;
    bytes.swap(carry_);
    carry_.clear();
    piece.offset = offset_;
    piece.end = GroupSpan::End::kMore;
    piece.failure = nullptr;
    piece.measured = false;
    size_t lineStart = LastLineStart(bytes, 0);
    size_t want = pieceBytes_;
    for (;;) {
      if (bytes.size() >= want) {
        if (const size_t cut = Cut(bytes, lineStart); cut > 0) {
          carry_.assign(bytes.data() + cut, bytes.size() - cut);
          bytes.resize(cut);
          offset_ += static_cast<int64_t>(cut);
          return;
        }
        want = bytes.size() + std::max(pieceBytes_ / 4, kLeastGrowth);
      }
      const size_t from = bytes.size();
      bytes.resize(want);
      size_t got = 0;
      try {
        got = input_.ReadBytes(bytes.data() + from, bytes.size() - from);
      } catch (...) {
        bytes.resize(from);
        Finish(piece, GroupSpan::End::kFailure, std::current_exception());
        return;
      }
      bytes.resize(from + got);
      if (got == 0) {
        Finish(piece, GroupSpan::End::kStream, nullptr);
        return;
      }
      lineStart = LastLineStart(bytes, from, lineStart);
      // A line that cannot end within the limit: error 14 where it is read, nothing after it.
      if (bytes.size() - lineStart >= Dos::kMaxLineBytes + 2) {
        Finish(piece, GroupSpan::End::kFailure,
               std::make_exception_ptr(ProgramError{err::kOutOfTextStorage}));
        return;
      }
    }
  }

 private:
  void Finish(Piece& piece, GroupSpan::End end, std::exception_ptr failure) {
    piece.end = end;
    piece.failure = std::move(failure);
    offset_ += static_cast<int64_t>(piece.bytes.size());
    done_ = true;
  }

  // Where the last line of bytes begins, looking from `from` on (before: `before`).
  static size_t LastLineStart(const Bytes& bytes, size_t from, size_t before = 0) {
    const size_t n = bytes.size() - from;
    if (n == 0) return before;
    const void* lf = memrchr(bytes.data() + from, '\n', n);
    return lf == nullptr ? before
                         : static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
  }

  // Where to end a piece of bytes that begins with a group (lastLine: the start of its last,
  // unfinished line): before the last code-0 group among the last lines, else before the last
  // group that begins in it; 0 when no group but the first begins in it.
  size_t Cut(const Bytes& bytes, size_t lastLine) {
    const char* const data = bytes.data();
    // Lines [0, lines) end in an LF; line `lines` is unfinished. Groups begin at even lines.
    const size_t lines = CountLineFeeds(data, lastLine);
    size_t line = lines, start = lastLine, next = bytes.size(), fallback = 0;
    for (int looked = 0; line > 0 && looked < kCutSearchLines; ++looked) {
      // Line `line` is [start, next), its LF at next - 1 unless it is the unfinished one.
      // A cut leaves a byte at least: whether the file ends after a piece is known from it.
      if (line % 2 == 0 && start < bytes.size()) {
        if (fallback == 0) fallback = start;
        if (line < lines && IsCodeZero(data + start, next - 1 - start)) return start;
      }
      next = start;
      const void* lf = memrchr(data, '\n', start - 1);
      start = lf == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
      --line;
    }
    return fallback;
  }

  bool IsCodeZero(const char* line, size_t length) {
    if (length > 0 && line[length - 1] == '\r') --length;
    return CodeOfCodeLine(std::string_view(line, length), held_).OrderKey() == 0;
  }

  DrawingInput& input_;
  const size_t pieceBytes_;
  int64_t offset_;
  bool done_ = false;
  Bytes carry_;
  std::string held_;
};

// The threads that measure pieces ahead, in the order they are given.
class Measurers {
 public:
  explicit Measurers(int count) {
    for (int i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads; with none, the pieces are measured where they are given
      }
    }
  }
  ~Measurers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Measurers(const Measurers&) = delete;
  Measurers& operator=(const Measurers&) = delete;

  void Give(Piece& piece) {
    if (threads_.empty()) {
      MeasureAhead(piece);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&piece);
    }
    changed_.notify_all();
  }
  // Waits until the piece given is measured.
  void Wait(const Piece& piece) {
    if (threads_.empty()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_.count(&piece) > 0; });
    done_.erase(&piece);
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      Piece* piece = queue_.front();
      queue_.pop_front();
      lock.unlock();
      MeasureAhead(*piece);
      lock.lock();
      done_.insert(piece);
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece*> queue_;
  std::set<const Piece*> done_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

int ThreadsFor(const DataCheckSplit& split) {
  if (split.threads > 0) return std::min(split.threads, 64);
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::min<unsigned>(cores == 0 ? 1 : cores, kMostThreads));
}

}  // namespace

size_t CountLineFeeds(const char* data, size_t size) {
  size_t count = 0;
  size_t i = 0;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  while (size - i >= 16) {
    // Up to 255 blocks of 16 bytes counted per lane, then summed.
    const size_t blocks = std::min<size_t>((size - i) / 16, 255);
    __m128i lanes = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lf));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

bool MeasurePieces(DrawingInput& input, DataCheckState& state, const DataCheckSplit& split,
                   const std::function<void(int64_t)>& show, const std::function<bool()>& poll) {
  Cutter cutter(input, split.pieceBytes);
  const int threads = ThreadsFor(split);
  std::vector<Piece> ring(static_cast<size_t>(threads + 3));
  std::unique_ptr<Measurers> measurers;
  size_t given = 0, joined = 0;
  for (;;) {
    while (!cutter.Done() && given - joined < ring.size()) {
      Piece& piece = ring[given % ring.size()];
      cutter.Fill(piece);
      // A drawing of one piece is measured here; threads start with the second.
      if (!measurers && !cutter.Done() && threads > 1) {
        measurers = std::make_unique<Measurers>(threads);
      }
      if (measurers) measurers->Give(piece);  // without threads the piece is read when joined
      ++given;
    }
    if (joined == given) return true;
    Piece& piece = ring[joined % ring.size()];
    if (measurers) measurers->Wait(piece);
    ++joined;
    const SpanEnd end = Join(piece, state, poll);
    show(state.shown);
    if (end != SpanEnd::kGoOn) return end == SpanEnd::kOver;
  }
}

}  // namespace mz
