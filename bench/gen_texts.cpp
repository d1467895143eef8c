// Writes an R12 drawing for the text benchmark of ENTITIES=ALL: COUNT TEXTs of ten characters
// each (every character an ASCII letter or digit, or a kanji of JIS level 1 in Shift JIS, with
// equal odds), heights 2.5, 3.5 and 5, a quarter of them turned by any angle, at pseudo-random
// places on a sheet of 400 x 280 drawing units (millimetres: on A3 the texts stay legible), and
// a frame around the sheet. CR LF line ends; the same count and seed give the same bytes.
//
//   gen_texts OUTPUT [COUNT] [SEED]      (COUNT default 100000)
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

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
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
  }
  size_t Below(size_t n) { return static_cast<size_t>((Next() >> 11) % n); }

 private:
  uint64_t state_;
};

class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) {}
  ~Writer() { Flush(); }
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
      std::perror("gen_texts: write");
      std::exit(1);
    }
    buffer_.clear();
  }

 private:
  std::FILE* file_;
  std::string buffer_;
};

constexpr double kWidth = 400.0, kHeight = 280.0;

void Line(Writer& w, double x1, double y1, double x2, double y2) {
  w.Group("  0", "LINE");
  w.Group("  8", "0");
  w.Number(" 10", x1);
  w.Number(" 20", y1);
  w.Number(" 11", x2);
  w.Number(" 21", y2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: gen_texts OUTPUT [COUNT] [SEED]\n");
    return 2;
  }
  const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 100000;
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 18;
  if (count < 0) {
    std::fprintf(stderr, "gen_texts: COUNT must not be negative\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // Kanji of JIS level 1: Shift JIS 889Fh to 9872h.
  std::vector<std::string> kanji;
  for (int lead = 0x88; lead <= 0x98; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F || (lead == 0x88 && trail < 0x9F) || (lead == 0x98 && trail > 0x72)) {
        continue;
      }
      kanji.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  const std::string ascii = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static const char* const kHeights[] = {"2.5", "3.5", "5"};
  Random r(seed);
  {
    Writer w(file);
    w.Group("  0", "SECTION");
    w.Group("  2", "HEADER");
    w.Group("  9", "$ACADVER");
    w.Group("  1", "AC1009");
    w.Group("  0", "ENDSEC");
    w.Group("  0", "SECTION");
    w.Group("  2", "ENTITIES");
    Line(w, 0, 0, kWidth, 0);
    Line(w, kWidth, 0, kWidth, kHeight);
    Line(w, kWidth, kHeight, 0, kHeight);
    Line(w, 0, kHeight, 0, 0);
    std::string text;
    for (long i = 0; i < count; ++i) {
      text.clear();
      for (int c = 0; c < 10; ++c) {
        if (r.Below(2) == 0) {
          text += ascii[r.Below(ascii.size())];
        } else {
          text += kanji[r.Below(kanji.size())];
        }
      }
      w.Group("  0", "TEXT");
      w.Group("  8", "0");
      w.Number(" 10", r.Uniform(0.0, kWidth - 50.0));
      w.Number(" 20", r.Uniform(10.0, kHeight - 10.0));
      w.Group(" 40", kHeights[i % 3]);
      if (i % 4 == 0) w.Number(" 50", r.Uniform(0.0, 360.0));
      w.Group("  1", text);
    }
    w.Group("  0", "ENDSEC");
    w.Group("  0", "EOF");
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s: %ld TEXTs of ten characters\n", argv[1], count);
  return 0;
}
