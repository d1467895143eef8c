// Writes a large R12 drawing for the benchmarks: HEADER, TABLES (LTYPE, LAYER), a small BLOCKS
// section and an ENTITIES section with a mix of LINE, CIRCLE, ARC, TEXT and POLYLINE with
// VERTEX entities, CR LF line ends, until the file reaches the size asked for. The same size and
// seed always give the same bytes.
//
//   gen_drawing OUTPUT SIZE_MB [SEED]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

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
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) { buffer_.reserve(kChunk + 4096); }
  ~Writer() { Flush(); }

  void Line(std::string_view text) {
    buffer_.append(text);
    buffer_.append("\r\n");
    if (buffer_.size() >= kChunk) Flush();
  }
  void Group(std::string_view code, std::string_view value) {
    Line(code);
    Line(value);
  }
  // A coordinate with up to six decimals, as drawings usually carry them.
  void Number(std::string_view code, double value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    // Trailing zeros off, as CAD programs write them ("12.5", "100.0").
    char* end = r.ptr;
    while (end > text + 1 && end[-1] == '0' && end[-2] != '.') --end;
    Group(code, std::string_view(text, end - text));
  }
  void Integer(std::string_view code, long value) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    Group(code, std::string_view(text, r.ptr - text));
  }
  uint64_t Written() const { return written_ + buffer_.size(); }
  void Flush() {
    if (buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      std::perror("gen_drawing: write");
      std::exit(1);
    }
    written_ += buffer_.size();
    buffer_.clear();
  }

 private:
  static constexpr size_t kChunk = 1 << 20;
  std::FILE* file_;
  std::string buffer_;
  uint64_t written_ = 0;
};

constexpr double kWidth = 420000.0;
constexpr double kHeight = 297000.0;
const char* const kLayers[] = {"0", "WALLS", "DOORS", "TEXT", "DIMENSIONS", "GRID"};
const char* const kLineTypes[] = {"CONTINUOUS", "DASHED", "CENTER"};

void Header(Writer& w) {
  w.Group("  0", "SECTION");
  w.Group("  2", "HEADER");
  w.Group("  9", "$ACADVER");
  w.Group("  1", "AC1009");
  w.Group("  9", "$INSBASE");
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Number(" 30", 0.0);
  w.Group("  9", "$EXTMIN");
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Number(" 30", 0.0);
  w.Group("  9", "$EXTMAX");
  w.Number(" 10", kWidth);
  w.Number(" 20", kHeight);
  w.Number(" 30", 0.0);
  w.Group("  9", "$LIMMIN");
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Group("  9", "$LIMMAX");
  w.Number(" 10", kWidth);
  w.Number(" 20", kHeight);
  w.Group("  9", "$TEXTSIZE");
  w.Number(" 40", 350.0);
  w.Group("  9", "$DIMTXT");
  w.Number(" 40", 250.0);
  w.Group("  9", "$ANGBASE");
  w.Number(" 50", 0.0);
  w.Group("  9", "$ANGDIR");
  w.Integer(" 70", 0);
  w.Group("  0", "ENDSEC");
}

void Tables(Writer& w) {
  w.Group("  0", "SECTION");
  w.Group("  2", "TABLES");
  w.Group("  0", "TABLE");
  w.Group("  2", "LTYPE");
  w.Integer(" 70", 3);
  struct {
    const char* name;
    const char* text;
    int elements;
    double length;
    double dashes[4];
  } kTypes[] = {
      {"CONTINUOUS", "Solid line", 0, 0.0, {}},
      {"DASHED", "__ __ __ __", 2, 750.0, {500.0, -250.0}},
      {"CENTER", "____ _ ____ _", 4, 2000.0, {1250.0, -250.0, 250.0, -250.0}},
  };
  for (const auto& t : kTypes) {
    w.Group("  0", "LTYPE");
    w.Group("  2", t.name);
    w.Integer(" 70", 64);
    w.Group("  3", t.text);
    w.Integer(" 72", 65);
    w.Integer(" 73", t.elements);
    w.Number(" 40", t.length);
    for (int i = 0; i < t.elements; ++i) w.Number(" 49", t.dashes[i]);
  }
  w.Group("  0", "ENDTAB");
  w.Group("  0", "TABLE");
  w.Group("  2", "LAYER");
  w.Integer(" 70", static_cast<long>(std::size(kLayers)));
  int colour = 1;
  for (const char* layer : kLayers) {
    w.Group("  0", "LAYER");
    w.Group("  2", layer);
    w.Integer(" 70", 0);
    w.Integer(" 62", colour++);
    w.Group("  6", "CONTINUOUS");
  }
  w.Group("  0", "ENDTAB");
  w.Group("  0", "ENDSEC");
}

void Blocks(Writer& w) {
  w.Group("  0", "SECTION");
  w.Group("  2", "BLOCKS");
  w.Group("  0", "BLOCK");
  w.Group("  8", "0");
  w.Group("  2", "MARK");
  w.Integer(" 70", 0);
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Group("  0", "LINE");
  w.Group("  8", "0");
  w.Number(" 10", -100.0);
  w.Number(" 20", 0.0);
  w.Number(" 11", 100.0);
  w.Number(" 21", 0.0);
  w.Group("  0", "CIRCLE");
  w.Group("  8", "0");
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Number(" 40", 50.0);
  w.Group("  0", "ENDBLK");
  w.Group("  8", "0");
  w.Group("  0", "ENDSEC");
}

void Entity(Writer& w, Random& r) {
  const char* layer = kLayers[r.Below(static_cast<int>(std::size(kLayers)))];
  const double x = r.Uniform(0.0, kWidth);
  const double y = r.Uniform(0.0, kHeight);
  const int pick = r.Below(100);
  if (pick < 45) {
    w.Group("  0", "LINE");
    w.Group("  8", layer);
    if (r.Below(4) == 0) w.Group("  6", kLineTypes[r.Below(3)]);
    w.Number(" 10", x);
    w.Number(" 20", y);
    w.Number(" 30", 0.0);
    w.Number(" 11", x + r.Uniform(-5000.0, 5000.0));
    w.Number(" 21", y + r.Uniform(-5000.0, 5000.0));
    w.Number(" 31", 0.0);
  } else if (pick < 60) {
    w.Group("  0", "CIRCLE");
    w.Group("  8", layer);
    w.Number(" 10", x);
    w.Number(" 20", y);
    w.Number(" 30", 0.0);
    w.Number(" 40", r.Uniform(10.0, 3000.0));
  } else if (pick < 72) {
    w.Group("  0", "ARC");
    w.Group("  8", layer);
    w.Number(" 10", x);
    w.Number(" 20", y);
    w.Number(" 30", 0.0);
    w.Number(" 40", r.Uniform(10.0, 3000.0));
    w.Number(" 50", r.Uniform(0.0, 360.0));
    w.Number(" 51", r.Uniform(0.0, 360.0));
  } else if (pick < 87) {
    static const char* const kTexts[] = {"A",      "ROOM 101", "W=1200",
                                         "GL+150", "DETAIL 7", "NORTH ELEVATION"};
    w.Group("  0", "TEXT");
    w.Group("  8", "TEXT");
    w.Number(" 10", x);
    w.Number(" 20", y);
    w.Number(" 30", 0.0);
    w.Number(" 40", 350.0);
    w.Group("  1", kTexts[r.Below(static_cast<int>(std::size(kTexts)))]);
    if (r.Below(3) == 0) w.Number(" 50", 90.0);
    if (r.Below(4) == 0) {
      w.Integer(" 72", 1);
      w.Number(" 11", x);
      w.Number(" 21", y);
      w.Number(" 31", 0.0);
    }
  } else {
    w.Group("  0", "POLYLINE");
    w.Group("  8", layer);
    w.Integer(" 66", 1);
    w.Number(" 10", 0.0);
    w.Number(" 20", 0.0);
    w.Number(" 30", 0.0);
    if (r.Below(2) == 0) w.Integer(" 70", 1);
    const int vertices = 3 + r.Below(10);
    double vx = x, vy = y;
    for (int i = 0; i < vertices; ++i) {
      w.Group("  0", "VERTEX");
      w.Group("  8", layer);
      w.Number(" 10", vx);
      w.Number(" 20", vy);
      w.Number(" 30", 0.0);
      vx += r.Uniform(-2000.0, 2000.0);
      vy += r.Uniform(-2000.0, 2000.0);
    }
    w.Group("  0", "SEQEND");
    w.Group("  8", layer);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gen_drawing OUTPUT SIZE_MB [SEED]\n");
    return 2;
  }
  const double sizeMb = std::atof(argv[2]);
  if (!(sizeMb > 0)) {
    std::fprintf(stderr, "gen_drawing: SIZE_MB must be a positive number\n");
    return 2;
  }
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1992;
  const auto target = static_cast<uint64_t>(sizeMb * 1024 * 1024);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  uint64_t entities = 0;
  {
    Writer w(file);
    Random r(seed);
    Header(w);
    Tables(w);
    Blocks(w);
    w.Group("  0", "SECTION");
    w.Group("  2", "ENTITIES");
    constexpr uint64_t kTail = 18;  // "  0 ENDSEC  0 EOF"
    while (w.Written() + kTail < target) {
      Entity(w, r);
      ++entities;
    }
    w.Group("  0", "ENDSEC");
    w.Group("  0", "EOF");
    w.Flush();
    std::printf("%s: %llu bytes, %llu entities\n", argv[1],
                static_cast<unsigned long long>(w.Written()),
                static_cast<unsigned long long>(entities));
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
