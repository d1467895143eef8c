// Writes an R12 drawing of one long entity for the bounds benchmark of ENTITIES=ALL, beside a
// frame of 400 x 280 drawing units:
//   words       an MTEXT of SIZE bytes of "ABCDEFGHIJ " in 250-byte group-3 pieces, height 2.5,
//               box width 100 (wrapping at every tenth word or so)
//   narrow      the same with a box width of 1e-300 (a word a line)
//   paragraphs  an MTEXT of SIZE bytes of "\P" (empty paragraphs)
//   spline      a cubic SPLINE of SIZE control points (a wave across the sheet), clamped knots
// CR LF line ends; the same arguments give the same bytes.
//
//   gen_long OUTPUT KIND SIZE
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/gen_common.hpp"

namespace {

using Writer = mz::bench::GroupWriter;

void MText(Writer& w, std::string_view unit, long bytes, const char* boxWidth) {
  w.Group("  0", "MTEXT");
  w.Group("  8", "0");
  w.Group(" 10", "10");
  w.Group(" 20", "270");
  w.Group(" 40", "2.5");
  w.Group(" 41", boxWidth);
  std::string text;
  while (static_cast<long>(text.size()) < bytes) text += unit;
  text.resize(static_cast<size_t>(bytes));
  size_t at = 0;
  for (; text.size() - at > 250; at += 250) w.Group("  3", std::string_view(text).substr(at, 250));
  w.Group("  1", std::string_view(text).substr(at));
}

void Spline(Writer& w, long points) {
  w.Group("  0", "SPLINE");
  w.Group("  8", "0");
  w.Group(" 70", "8");
  w.Group(" 71", "3");
  w.Group(" 72", std::to_string(points + 4));
  w.Group(" 73", std::to_string(points));
  for (long i = 0; i < points + 4; ++i) {
    w.Group(" 40", std::to_string(std::clamp(i - 3, 0L, points - 3)));
  }
  for (long i = 0; i < points; ++i) {
    w.Number(" 10", 400.0 * static_cast<double>(i) / static_cast<double>(points));
    w.Number(" 20", 140.0 + 100.0 * std::sin(static_cast<double>(i) * 0.01));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_long OUTPUT words|narrow|paragraphs|spline SIZE\n");
    return 2;
  }
  const std::string_view kind = argv[2];
  const long size = std::strtol(argv[3], nullptr, 10);
  if (size < 4 ||
      (kind != "words" && kind != "narrow" && kind != "paragraphs" && kind != "spline")) {
    std::fprintf(stderr,
                 "gen_long: a KIND of words, narrow, paragraphs or spline, a SIZE of 4 "
                 "or more\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  {
    Writer w(file, "gen_long");
    w.Group("  0", "SECTION");
    w.Group("  2", "ENTITIES");
    w.Group("  0", "LINE");
    w.Group("  8", "0");
    w.Group(" 10", "0");
    w.Group(" 20", "0");
    w.Group(" 11", "400");
    w.Group(" 21", "280");
    if (kind == "words") MText(w, "ABCDEFGHIJ ", size, "100");
    if (kind == "narrow") MText(w, "ABCDEFGHIJ ", size, "1e-300");
    if (kind == "paragraphs") MText(w, "\\P", size, "100");
    if (kind == "spline") Spline(w, size);
    w.Group("  0", "ENDSEC");
    w.Group("  0", "EOF");
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
