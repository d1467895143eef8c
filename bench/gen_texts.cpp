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

#include "bench/gen_common.hpp"

namespace {

using mz::bench::Random;
using Writer = mz::bench::GroupWriter;

// A whole number below n.
size_t Below(Random& r, size_t n) { return static_cast<size_t>((r.Next() >> 11) % n); }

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
    Writer w(file, "gen_texts");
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
        if (Below(r, 2) == 0) {
          text += ascii[Below(r, ascii.size())];
        } else {
          text += kanji[Below(r, kanji.size())];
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
