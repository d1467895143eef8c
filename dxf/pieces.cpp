#include "dxf/pieces.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/dos.hpp"
#include "platform/errors.hpp"

namespace mz {
namespace {

// Lines looked at backwards from a piece's end for a code-0 group to cut before.
constexpr int kCutSearchLines = 256;
// The least a piece grows by when no cut was found in it.
constexpr size_t kLeastGrowth = 64;

// Where the last line of bytes begins, looking from `from` on (before: `before`).
size_t LastLineStart(const Bytes& bytes, size_t from, size_t before = 0) {
  const size_t n = bytes.size() - from;
  if (n == 0) return before;
  const void* lf = memrchr(bytes.data() + from, '\n', n);
  return lf == nullptr ? before
                       : static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
}

}  // namespace

void Bytes::resize(size_t size) {
  if (size > capacity_) {
    const size_t capacity = std::max(size, capacity_ * 2);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  size_ = size;
}

void Bytes::assign(const char* from, size_t size) {
  resize(size);
  if (size > 0) std::memcpy(data_.get(), from, size);
}

PieceCutter::PieceCutter(DrawingInput& input, size_t pieceBytes)
    : input_(input), pieceBytes_(std::max<size_t>(pieceBytes, 1)), offset_(input.Position()) {}

void PieceCutter::Fill(PieceBytes& piece) {
  Bytes& bytes = piece.bytes;
  bytes.swap(carry_);
  carry_.clear();
  piece.offset = offset_;
  piece.end = GroupSpan::End::kMore;
  piece.failure = nullptr;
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

void PieceCutter::Finish(PieceBytes& piece, GroupSpan::End end, std::exception_ptr failure) {
  piece.end = end;
  piece.failure = std::move(failure);
  offset_ += static_cast<int64_t>(piece.bytes.size());
  done_ = true;
}

// Where to end a piece of bytes that begins with a group (lastLine: the start of its last,
// unfinished line): before the last code-0 group among the last lines, else before the last
// group that begins in it; 0 when no group but the first begins in it.
size_t PieceCutter::Cut(const Bytes& bytes, size_t lastLine) {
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

bool PieceCutter::IsCodeZero(const char* line, size_t length) {
  if (length > 0 && line[length - 1] == '\r') --length;
  return CodeOfCodeLine(std::string_view(line, length), held_).OrderKey() == 0;
}

struct PieceWorkers::Shared {
  std::mutex mutex;
  std::condition_variable work;  // a job given, or the end: the threads wait on it
  std::condition_variable done;  // a job run: the giver waits on it
  std::deque<PieceJob*> queue;
  std::set<const PieceJob*> finished;
  bool stop = false;
  std::vector<std::thread> threads;
};

PieceWorkers::PieceWorkers(int threads) : shared_(std::make_unique<Shared>()) {
  for (int i = 0; i < threads; ++i) {
    try {
      shared_->threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // fewer threads; with none, the jobs run where they are given
    }
  }
}

PieceWorkers::~PieceWorkers() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->work.notify_all();
  for (std::thread& t : shared_->threads) t.join();
}

void PieceWorkers::Give(PieceJob& job) {
  if (shared_->threads.empty()) {
    job.Run();
    return;
  }
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(&job);
  }
  shared_->work.notify_one();
}

void PieceWorkers::Wait(const PieceJob& job) {
  if (shared_->threads.empty()) return;
  std::unique_lock lock(shared_->mutex);
  shared_->done.wait(lock, [&] { return shared_->finished.count(&job) > 0; });
  shared_->finished.erase(&job);
}

void PieceWorkers::Work() {
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.work.wait(lock, [&] { return s.stop || !s.queue.empty(); });
    if (s.stop) return;
    PieceJob* job = s.queue.front();
    s.queue.pop_front();
    lock.unlock();
    job->Run();
    lock.lock();
    s.finished.insert(job);
    s.done.notify_one();
  }
}

int PieceThreads(int asked, int most) {
  if (asked > 0) return std::min(asked, 64);
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::min<unsigned>(cores == 0 ? 1 : cores, static_cast<unsigned>(most)));
}

size_t CountLineFeeds(const char* data, size_t size) {
  // Sixteen bytes at a time in the compiler's vector type (one SSE2 compare and subtract on
  // x86-64): each lane counts its LFs for up to 255 blocks, then the lanes are summed.
  using Lanes = uint8_t __attribute__((vector_size(16)));
  const Lanes lf = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                    '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  size_t count = 0;
  size_t i = 0;
  while (size - i >= 16) {
    const size_t blocks = std::min<size_t>((size - i) / 16, 255);
    Lanes lanes = {};
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      Lanes bytes;
      std::memcpy(&bytes, data + i, 16);
      lanes -= reinterpret_cast<Lanes>(bytes == lf);  // a match is all ones: minus -1
    }
    for (int k = 0; k < 16; ++k) count += lanes[k];
  }
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

}  // namespace mz
