// What the drawing generators share: a small pseudo-random generator and a writer of groups.
#pragma once
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace mz::bench {

// xorshift64*: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
  }

 private:
  uint64_t state_;
};

// Groups with CR LF line ends, handed to the file a MiB at a time; numbers with four
// decimals. A failed write ends the program with a message that names it.
class GroupWriter {
 public:
  GroupWriter(std::FILE* file, const char* program) : file_(file), program_(program) {}
  ~GroupWriter() { Flush(); }
  GroupWriter(const GroupWriter&) = delete;
  GroupWriter& operator=(const GroupWriter&) = delete;

  void Group(std::string_view code, std::string_view value) {
    buffer_.append(code).append("\r\n").append(value).append("\r\n");
    if (buffer_.size() >= (1u << 20)) Flush();
  }
  void Number(std::string_view code, double value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    Group(code, std::string_view(text, r.ptr - text));
  }
  void Flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      std::fprintf(stderr, "%s: write: ", program_);
      std::perror(nullptr);
      std::exit(1);
    }
    buffer_.clear();
  }

 private:
  std::FILE* file_;
  const char* program_;
  std::string buffer_;
};

}  // namespace mz::bench
