// Writes a large R12 drawing for the benchmarks: HEADER, TABLES (LTYPE, LAYER), a small BLOCKS
// section and an ENTITIES section, CR LF line ends, until the file reaches the size asked for.
// The mix "plan" (the default) has LINE, CIRCLE, ARC, TEXT and POLYLINE with VERTEX entities;
// "solids" has fewer of those and 8% SOLIDs and 8% TRACEs, their corners in the order the format
// fills them; "arcs" has a third of ARCs, more CIRCLEs, and 16% SOLIDs and TRACEs whose four
// corners are drawn at random in a box (most of them bow-ties); "fills" has what ENTITIES=ALL
// fills and hatches beside lines and texts: SOLIDs, TRACEs, POLYLINEs with widths (constant,
// tapering, bulged, donuts) and HATCHes (solid with an island, patterns of two dashed line
// families). The same size, seed and mix always give the same bytes.
//
//   gen_drawing OUTPUT SIZE_MB [SEED] [--mix=plan|solids|arcs|fills]

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "bench/gen_common.hpp"

namespace {

// The shared generator, with whole numbers below n taken from all of its bits.
class Random : public mz::bench::Random {
 public:
  using mz::bench::Random::Random;
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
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
// Layers named by numbers, as many drawings for this program have them: each its own colour
// on the screen (layer n is drawn in colour n mod 7 + 1).
const char* const kNumberedLayers[] = {"0", "1", "2", "3", "4", "5", "6"};

enum class Mix { kPlan, kSolids, kArcs, kFills };

struct Layers {
  const char* const* names;
  int count;
  const char* Pick(Random& r) const { return names[r.Below(count)]; }
};
Layers LayersOf(Mix mix) {
  if (mix != Mix::kPlan) return {kNumberedLayers, static_cast<int>(std::size(kNumberedLayers))};
  return {kLayers, static_cast<int>(std::size(kLayers))};
}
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

void Tables(Writer& w, const Layers& layers) {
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
  w.Integer(" 70", layers.count);
  int colour = 1;
  for (int i = 0; i < layers.count; ++i) {
    const char* layer = layers.names[i];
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

void Line(Writer& w, Random& r, const char* layer, double x, double y) {
  w.Group("  0", "LINE");
  w.Group("  8", layer);
  if (r.Below(4) == 0) w.Group("  6", kLineTypes[r.Below(3)]);
  w.Number(" 10", x);
  w.Number(" 20", y);
  w.Number(" 30", 0.0);
  w.Number(" 11", x + r.Uniform(-5000.0, 5000.0));
  w.Number(" 21", y + r.Uniform(-5000.0, 5000.0));
  w.Number(" 31", 0.0);
}

void Circle(Writer& w, Random& r, const char* layer, double x, double y) {
  w.Group("  0", "CIRCLE");
  w.Group("  8", layer);
  w.Number(" 10", x);
  w.Number(" 20", y);
  w.Number(" 30", 0.0);
  w.Number(" 40", r.Uniform(10.0, 3000.0));
}

void Arc(Writer& w, Random& r, const char* layer, double x, double y) {
  w.Group("  0", "ARC");
  w.Group("  8", layer);
  w.Number(" 10", x);
  w.Number(" 20", y);
  w.Number(" 30", 0.0);
  w.Number(" 40", r.Uniform(10.0, 3000.0));
  w.Number(" 50", r.Uniform(0.0, 360.0));
  w.Number(" 51", r.Uniform(0.0, 360.0));
}

void Text(Writer& w, Random& r, double x, double y) {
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
}

// The groups a POLYLINE begins with, and a VERTEX at (x, y).
void PolylineStart(Writer& w, const char* layer) {
  w.Group("  0", "POLYLINE");
  w.Group("  8", layer);
  w.Integer(" 66", 1);
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Number(" 30", 0.0);
}
void VertexAt(Writer& w, const char* layer, double x, double y) {
  w.Group("  0", "VERTEX");
  w.Group("  8", layer);
  w.Number(" 10", x);
  w.Number(" 20", y);
  w.Number(" 30", 0.0);
}

void Polyline(Writer& w, Random& r, const char* layer, double x, double y) {
  PolylineStart(w, layer);
  if (r.Below(2) == 0) w.Integer(" 70", 1);
  const int vertices = 3 + r.Below(10);
  double vx = x, vy = y;
  for (int i = 0; i < vertices; ++i) {
    VertexAt(w, layer, vx, vy);
    vx += r.Uniform(-2000.0, 2000.0);
    vy += r.Uniform(-2000.0, 2000.0);
  }
  w.Group("  0", "SEQEND");
  w.Group("  8", layer);
}

// A SOLID or TRACE with its corners C1 to C4 in the order the format fills them (1, 2, 4, 3):
// C1, C2 across one end, C3, C4 across the other, as CAD programs write them.
void Quad(Writer& w, const char* name, const char* layer, const double (&c)[8]) {
  w.Group("  0", name);
  w.Group("  8", layer);
  static const char* const kCodes[4][3] = {
      {" 10", " 20", " 30"}, {" 11", " 21", " 31"}, {" 12", " 22", " 32"}, {" 13", " 23", " 33"}};
  for (int k = 0; k < 4; ++k) {
    w.Number(kCodes[k][0], c[2 * k]);
    w.Number(kCodes[k][1], c[2 * k + 1]);
    w.Number(kCodes[k][2], 0.0);
  }
}

// Filled areas: wall and column fills (rectangles, a third of them turned), arrowheads
// (triangles: C4 is C3) and now and then a large filled region.
void Solid(Writer& w, Random& r, const char* layer, double x, double y) {
  if (r.Below(10) < 4) {
    // An arrowhead: its tip, then the two corners of its base, the last one twice.
    const double a = r.Uniform(0.0, 6.283185307179586), length = r.Uniform(150.0, 600.0);
    const double half = length / 6, ux = std::cos(a), uy = std::sin(a);
    const double bx = x - ux * length, by = y - uy * length;
    const double lx = bx - uy * half, ly = by + ux * half, rx = bx + uy * half, ry = by - ux * half;
    Quad(w, "SOLID", layer, {x, y, lx, ly, rx, ry, rx, ry});
    return;
  }
  const bool large = r.Below(24) == 0;
  const double wd = large ? r.Uniform(5000.0, 40000.0) : r.Uniform(100.0, 3000.0);
  const double ht = large ? r.Uniform(5000.0, 40000.0) : r.Uniform(100.0, 3000.0);
  const double a = r.Below(3) == 0 ? r.Uniform(0.0, 6.283185307179586) : 0.0;
  const double ux = std::cos(a), uy = std::sin(a);
  Quad(w, "SOLID", layer,
       {x, y, x + ux * wd, y + uy * wd, x - uy * ht, y + ux * ht, x + ux * wd - uy * ht,
        y + uy * wd + ux * ht});
}

// A wide line segment: its start and its end, each across the width.
void Trace(Writer& w, Random& r, const char* layer, double x, double y) {
  const double ex = x + r.Uniform(-4000.0, 4000.0), ey = y + r.Uniform(-4000.0, 4000.0);
  const double dx = ex - x, dy = ey - y, length = std::hypot(dx, dy);
  const double half = r.Uniform(20.0, 400.0);
  const double nx = length > 0 ? -dy / length * half : 0.0;
  const double ny = length > 0 ? dx / length * half : half;
  const double c[8] = {x + nx, y + ny, x - nx, y - ny, ex + nx, ey + ny, ex - nx, ey - ny};
  Quad(w, "TRACE", layer, c);
}

// A SOLID or TRACE of four corners at random in a box of up to 6000 units: its outline crosses
// itself about two times in three.
void RandomQuad(Writer& w, Random& r, const char* layer, double x, double y) {
  const double size = r.Uniform(200.0, 6000.0);
  double c[8];
  for (int k = 0; k < 4; ++k) {
    c[2 * k] = x + r.Uniform(0.0, size);
    c[2 * k + 1] = y + r.Uniform(0.0, size);
  }
  Quad(w, r.Below(2) == 0 ? "SOLID" : "TRACE", layer, c);
}

// A POLYLINE with widths: a run of wide segments (a constant width, or tapering from vertex to
// vertex), a third of them with bulges; now and then a donut.
void WidePolyline(Writer& w, Random& r, const char* layer, double x, double y) {
  PolylineStart(w, layer);
  const bool donut = r.Below(5) == 0;
  const double width = r.Uniform(20.0, 600.0);
  if (donut) {
    w.Integer(" 70", 1);
    const double radius = width / 2 + r.Uniform(0.0, 1500.0);
    for (int k = 0; k < 2; ++k) {
      VertexAt(w, layer, x + (k == 0 ? -radius : radius), y);
      w.Number(" 40", width);
      w.Number(" 41", width);
      w.Number(" 42", 1.0);
    }
  } else {
    const bool tapering = r.Below(3) == 0;
    if (!tapering) {
      w.Number(" 40", width);
      w.Number(" 41", width);
    }
    const int vertices = 2 + r.Below(8);
    double vx = x, vy = y;
    for (int i = 0; i < vertices; ++i) {
      VertexAt(w, layer, vx, vy);
      if (tapering) {
        w.Number(" 40", r.Uniform(0.0, 600.0));
        w.Number(" 41", r.Uniform(0.0, 600.0));
      }
      if (r.Below(3) == 0) w.Number(" 42", r.Uniform(-1.0, 1.0));
      vx += r.Uniform(-3000.0, 3000.0);
      vy += r.Uniform(-3000.0, 3000.0);
    }
  }
  w.Group("  0", "SEQEND");
  w.Group("  8", layer);
}

// A boundary path of a HATCH: a closed polyline of the corners, with its flags.
void HatchPath(Writer& w, int flags, const double (&c)[8]) {
  w.Integer(" 92", flags);
  w.Integer(" 72", 0);
  w.Integer(" 73", 1);
  w.Integer(" 93", 4);
  for (int k = 0; k < 4; ++k) {
    w.Number(" 10", c[2 * k]);
    w.Number(" 20", c[2 * k + 1]);
  }
  w.Integer(" 97", 0);
}

// A HATCH over a rectangle, a third of them turned, with a rectangular island in it: solid, or
// a pattern of two line families (lines 300 to 900 apart, one of them dashed).
void Hatch(Writer& w, Random& r, const char* layer, double x, double y) {
  const bool solid = r.Below(5) < 2;
  const double wd = r.Uniform(1000.0, 8000.0), ht = r.Uniform(1000.0, 8000.0);
  const double a = r.Below(3) == 0 ? r.Uniform(0.0, 6.283185307179586) : 0.0;
  const double ux = std::cos(a), uy = std::sin(a);
  const auto corners = [&](double f0, double f1) {
    const double x0 = wd * f0, x1 = wd * f1, y0 = ht * f0, y1 = ht * f1;
    return std::to_array({x + ux * x0 - uy * y0, y + uy * x0 + ux * y0, x + ux * x1 - uy * y0,
                          y + uy * x1 + ux * y0, x + ux * x1 - uy * y1, y + uy * x1 + ux * y1,
                          x + ux * x0 - uy * y1, y + uy * x0 + ux * y1});
  };
  w.Group("  0", "HATCH");
  w.Group("  8", layer);
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Number(" 30", 0.0);
  w.Group("  2", solid ? "SOLID" : "BENCH");
  w.Integer(" 70", solid ? 1 : 0);
  w.Integer(" 71", 0);
  w.Integer(" 91", 2);
  double outer[8], island[8];
  const auto o = corners(0.0, 1.0), i = corners(0.35, 0.65);
  std::copy(o.begin(), o.end(), outer);
  std::copy(i.begin(), i.end(), island);
  HatchPath(w, 3, outer);
  HatchPath(w, 18, island);
  w.Integer(" 75", 0);
  w.Integer(" 76", 1);
  if (!solid) {
    const double spacing = r.Uniform(300.0, 900.0);
    w.Number(" 52", 0.0);
    w.Number(" 41", 1.0);
    w.Integer(" 77", 0);
    w.Integer(" 78", 2);
    for (int f = 0; f < 2; ++f) {
      const double angle = f == 0 ? 45.0 : 135.0, t = angle * 3.141592653589793 / 180.0;
      w.Number(" 53", angle);
      w.Number(" 43", x);
      w.Number(" 44", y);
      w.Number(" 45", -std::sin(t) * spacing);
      w.Number(" 46", std::cos(t) * spacing);
      w.Integer(" 79", f == 0 ? 0 : 2);
      if (f == 1) {
        w.Number(" 49", spacing * 2);
        w.Number(" 49", -spacing);
      }
    }
  }
  w.Integer(" 98", 0);
}

// Each mix as the shares of its entity kinds: a kind is written when the pick (0 to 99) is
// below its bound.
using EntityWriter = void (*)(Writer& w, Random& r, const char* layer, double x, double y);
void TextOnItsLayer(Writer& w, Random& r, const char*, double x, double y) { Text(w, r, x, y); }
struct Share {
  int below;
  EntityWriter write;
};
// Per cent: LINE 45, CIRCLE 15, ARC 12, TEXT 15, POLYLINE 13.
constexpr Share kPlanShares[] = {
    {45, Line}, {60, Circle}, {72, Arc}, {87, TextOnItsLayer}, {100, Polyline}};
// Per cent: LINE 36, CIRCLE 10, ARC 12, TEXT 14, POLYLINE 12, SOLID 8, TRACE 8.
constexpr Share kSolidsShares[] = {{36, Line},     {46, Circle}, {58, Arc},   {72, TextOnItsLayer},
                                   {84, Polyline}, {92, Solid},  {100, Trace}};
// Per cent: LINE 20, CIRCLE 12, ARC 34, TEXT 8, POLYLINE 10, random SOLID or TRACE 16.
constexpr Share kArcsShares[] = {{20, Line},           {32, Circle},   {66, Arc},
                                 {74, TextOnItsLayer}, {84, Polyline}, {100, RandomQuad}};
// Per cent: LINE 30, TEXT 10, SOLID 10, TRACE 5, wide POLYLINE 20, HATCH 25.
constexpr Share kFillsShares[] = {{30, Line},  {40, TextOnItsLayer}, {50, Solid},
                                  {55, Trace}, {75, WidePolyline},   {100, Hatch}};

void Entity(Writer& w, Random& r, Mix mix, const Layers& layers) {
  const char* layer = layers.Pick(r);
  const double x = r.Uniform(0.0, kWidth);
  const double y = r.Uniform(0.0, kHeight);
  const int pick = r.Below(100);
  std::span<const Share> shares = kPlanShares;
  if (mix == Mix::kSolids) shares = kSolidsShares;
  if (mix == Mix::kArcs) shares = kArcsShares;
  if (mix == Mix::kFills) shares = kFillsShares;
  for (const Share& share : shares) {
    if (pick < share.below) return share.write(w, r, layer, x, y);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Positional OUTPUT SIZE_MB [SEED]; --mix=NAME anywhere.
  Mix mix = Mix::kPlan;
  const char* args[3] = {};
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.substr(0, 6) == "--mix=") {
      if (a == "--mix=plan") {
        mix = Mix::kPlan;
      } else if (a == "--mix=solids") {
        mix = Mix::kSolids;
      } else if (a == "--mix=arcs") {
        mix = Mix::kArcs;
      } else if (a == "--mix=fills") {
        mix = Mix::kFills;
      } else {
        std::fprintf(stderr, "gen_drawing: unknown mix '%s' (plan, solids, arcs, fills)\n",
                     argv[i] + 6);
        return 2;
      }
    } else if (count < 3) {
      args[count++] = argv[i];
    } else {
      count = 4;
    }
  }
  if (count < 2 || count > 3) {
    std::fprintf(stderr,
                 "usage: gen_drawing OUTPUT SIZE_MB [SEED] [--mix=plan|solids|arcs|fills]\n");
    return 2;
  }
  const double sizeMb = std::atof(args[1]);
  if (!(sizeMb > 0)) {
    std::fprintf(stderr, "gen_drawing: SIZE_MB must be a positive number\n");
    return 2;
  }
  const uint64_t seed = count > 2 ? std::strtoull(args[2], nullptr, 10) : 1992;
  const auto target = static_cast<uint64_t>(sizeMb * 1024 * 1024);
  std::FILE* file = std::fopen(args[0], "wb");
  if (!file) {
    std::perror(args[0]);
    return 1;
  }
  uint64_t entities = 0;
  {
    Writer w(file);
    Random r(seed);
    Header(w);
    const Layers layers = LayersOf(mix);
    Tables(w, layers);
    Blocks(w);
    w.Group("  0", "SECTION");
    w.Group("  2", "ENTITIES");
    constexpr uint64_t kTail = 18;  // "  0 ENDSEC  0 EOF"
    while (w.Written() + kTail < target) {
      Entity(w, r, mix, layers);
      ++entities;
    }
    w.Group("  0", "ENDSEC");
    w.Group("  0", "EOF");
    w.Flush();
    std::printf("%s: %llu bytes, %llu entities\n", args[0],
                static_cast<unsigned long long>(w.Written()),
                static_cast<unsigned long long>(entities));
  }
  if (std::fclose(file) != 0) {
    std::perror(args[0]);
    return 1;
  }
  return 0;
}
