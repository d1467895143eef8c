// The drawing read ahead in pieces for other threads: its bytes cut between groups (where a
// code-0 group begins, as a rule, the lines counted to know which line of a pair each one is),
// and the threads that work on the pieces in the order they are given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dxf/reader.hpp"

namespace mz {

// Bytes whose growth leaves the new ones unset: they are read into at once.
class Bytes {
 public:
  const char* data() const { return data_.get(); }
  char* data() { return data_.get(); }
  size_t size() const { return size_; }
  void resize(size_t size);
  void clear() { size_ = 0; }
  void assign(const char* from, size_t size);
  void swap(Bytes& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

// A piece of the input: whole groups from a group's code line, then what follows them.
struct PieceBytes {
  Bytes bytes;
  int64_t offset = 0;  // of bytes[0] in the file
  GroupSpan::End end = GroupSpan::End::kMore;
  std::exception_ptr failure;  // kFailure: what reading on raised

  GroupSpan Span() const { return GroupSpan(bytes.data(), bytes.size(), end, failure); }
};

// The rest of an input (from where it stands, between two groups) cut into pieces in order,
// each of about `pieceBytes`: before the last code-0 group among its last lines, else before
// the last group that begins in it, never at the very end of what was read (whether the file
// ends after a piece is then known). A line that cannot end within the line limit ends the
// pieces with error 14 where it is read; a failure of the reading ends them with that failure.
class PieceCutter {
 public:
  PieceCutter(DrawingInput& input, size_t pieceBytes);
  bool Done() const { return done_; }
  void Fill(PieceBytes& piece);

 private:
  void Finish(PieceBytes& piece, GroupSpan::End end, std::exception_ptr failure);
  size_t Cut(const Bytes& bytes, size_t lastLine);
  bool IsCodeZero(const char* line, size_t length);

  DrawingInput& input_;
  const size_t pieceBytes_;
  int64_t offset_;
  bool done_ = false;
  Bytes carry_;
  std::string held_;
};

// A piece's work for PieceWorkers.
class PieceJob {
 public:
  virtual void Run() = 0;

 protected:
  ~PieceJob() = default;
};

// Threads that run the jobs given, in the order given; with none (0 asked, or none could be
// started) a job runs where it is given.
class PieceWorkers {
 public:
  explicit PieceWorkers(int threads);
  ~PieceWorkers();
  PieceWorkers(const PieceWorkers&) = delete;
  PieceWorkers& operator=(const PieceWorkers&) = delete;

  void Give(PieceJob& job);
  void Wait(const PieceJob& job);  // until the job given has run

 private:
  struct Shared;
  void Work();
  std::unique_ptr<Shared> shared_;
};

// The threads for the pieces: `asked` when above 0 (at most 64), else the machine's cores, at
// most `most`.
int PieceThreads(int asked, int most);

// The number of LF bytes in [data, data + size).
size_t CountLineFeeds(const char* data, size_t size);

}  // namespace mz
