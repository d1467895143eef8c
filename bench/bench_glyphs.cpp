// The glyph engine's speed and memory: lays out COUNT ten-character TEXTs (half ASCII letters
// and digits, half kanji of JIS level 1, in a fixed pseudo-random mix, three heights, any
// rotation) the way a hard copy would, one after the other into one reused shape, and prints
// the time of a first pass (characters read from the font and flattened as they come), of a
// second pass (every glyph cached), the strokes made and the peak resident set.
//
//   bench_glyphs [COUNT [FONT]]      COUNT defaults to 100000; FONT to the build's font
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.hpp"
#include "glyphs/text_layout.hpp"

using mz::bench::Now;

namespace {

using mz::glyphs::GlyphFont;
using mz::glyphs::TextEntity;
using mz::glyphs::TextShape;

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Totals {
  size_t polylines = 0, points = 0;
  long placeholders = 0;
};

Totals Pass(const std::vector<std::string>& texts, GlyphFont& font, double tolerance) {
  static const double kHeights[] = {2.5, 3.5, 5.0};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(0, 400), angle(0, 360);
  TextShape shape;
  Totals totals;
  for (size_t i = 0; i < texts.size(); ++i) {
    TextEntity text;
    text.text = texts[i];
    text.insertion = {coordinate(random), coordinate(random)};
    text.height = kHeights[i % 3];
    text.rotationDeg = i % 4 == 0 ? angle(random) : 0;
    mz::glyphs::LayoutText(text, tolerance, font, shape);
    totals.polylines += shape.strokes.size();
    totals.points += shape.strokes.AllPoints().size();
    totals.placeholders += shape.placeholders;
  }
  return totals;
}

}  // namespace

int main(int argc, char** argv) {
  long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  std::string path = mz::glyphs::FontPath(argc > 2 ? argv[2] : "");
  if (count <= 0) {
    std::fprintf(stderr, "usage: bench_glyphs [COUNT [FONT]]\n");
    return 2;
  }

  // Texts: each character an ASCII letter or digit, or a kanji of JIS level 1 (Shift JIS rows
  // 88h 9Fh to 98h 72h), drawn with equal odds.
  std::mt19937 random(1);
  const std::string ascii = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> pick(0, 1), letter(0, static_cast<int>(ascii.size()) - 1);
  std::vector<std::string> kanji;
  for (int lead = 0x88; lead <= 0x98; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F || (lead == 0x88 && trail < 0x9F) || (lead == 0x98 && trail > 0x72)) {
        continue;
      }
      kanji.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  std::uniform_int_distribution<size_t> which(0, kanji.size() - 1);
  std::vector<std::string> texts(count);
  long characters = 0;
  for (std::string& t : texts) {
    for (int c = 0; c < 10; ++c, ++characters) {
      t += pick(random) == 0 ? std::string(1, ascii[letter(random)]) : kanji[which(random)];
    }
  }

  double start = Now();
  GlyphFont font(path);
  double open = Now() - start;
  if (!font.Loaded()) {
    std::fprintf(stderr, "bench_glyphs: %s\n", font.Problem().c_str());
    return 2;
  }
  // A drawing in millimetres on paper of 0.01 mm: 0.01 drawing units per paper unit.
  double tolerance = mz::glyphs::PaperTolerance(0.01);
  start = Now();
  Totals first = Pass(texts, font, tolerance);
  double cold = Now() - start;
  start = Now();
  Totals second = Pass(texts, font, tolerance);
  double warm = Now() - start;

  std::printf("font: %s, opened in %.3f s\n", path.c_str(), open);
  std::printf("texts: %ld of 10 characters (%ld characters, %zu kanji to pick from)\n", count,
              characters, kanji.size());
  std::printf("first pass: %.3f s (%.2f us a text; %zu characters read and flattened)\n", cold,
              cold * 1e6 / count, font.CachedCharacters());
  std::printf("second pass: %.3f s (%.2f us a text, every glyph cached)\n", warm,
              warm * 1e6 / count);
  std::printf("strokes: %zu polylines, %zu points, %ld placeholders a pass\n", second.polylines,
              second.points, second.placeholders);
  std::printf("peak memory: %.1f MB\n", PeakKb() / 1024.0);
  return first.points == second.points ? 0 : 1;
}
