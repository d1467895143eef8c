// Writes an R12 drawing for the INSERT-heavy benchmark of ENTITIES=ALL: a block LEAF of 50
// entities (LINE, ARC, CIRCLE, LWPOLYLINE with bulges, TEXT), a block PAIR of two INSERTs of
// LEAF (one mirrored), and an ENTITIES section of INSERTs of PAIR at pseudo-random places,
// rotations and scales, so that every INSERT draws 100 block entities two levels down. CR LF
// line ends; the same count and seed give the same bytes.
//
//   gen_inserts OUTPUT [INSERTS] [SEED]      (INSERTS default 100000)
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/gen_common.hpp"

namespace {

using mz::bench::Random;
using Writer = mz::bench::GroupWriter;

// Lays the entities on a grid of ten columns and five rows, 10 units apart, with integer division
// giving the row: i = 23 falls at x = 30, y = 20. As ten is a multiple of five, i % 5 puts one
// kind in each column, ten of each in all. Layer 0 lets them take the layer of the INSERT that
// places them, passed on through PAIR, whose own INSERTs are on 0 too.
void Leaf(Writer& w) {
  w.Group("  0", "BLOCK");
  w.Group("  8", "0");
  w.Group("  2", "LEAF");
  w.Group(" 70", "0");
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  for (int i = 0; i < 50; ++i) {
    const double x = (i % 10) * 10.0, y = (i / 10) * 10.0;
    switch (i % 5) {
      case 0:
        w.Group("  0", "LINE");
        w.Group("  8", "0");
        w.Number(" 10", x);
        w.Number(" 20", y);
        w.Number(" 11", x + 8.0);
        w.Number(" 21", y + 6.0);
        break;
      case 1:
        w.Group("  0", "ARC");
        w.Group("  8", "0");
        w.Number(" 10", x + 4.0);
        w.Number(" 20", y + 4.0);
        w.Number(" 40", 3.5);
        w.Number(" 50", 30.0);
        w.Number(" 51", 240.0);
        break;
      case 2:
        w.Group("  0", "CIRCLE");
        w.Group("  8", "0");
        // Colour 0 is BYBLOCK: the circle takes its colour from the INSERT and not from its layer.
        w.Group(" 62", "0");
        w.Number(" 10", x + 5.0);
        w.Number(" 20", y + 5.0);
        w.Number(" 40", 2.0);
        break;
      case 3:
        w.Group("  0", "LWPOLYLINE");
        w.Group("  8", "0");
        // The count must match the vertices that follow, and flag 1 closes the outline. A bulge
        // belongs to the vertex written before it, so only the first side is curved.
        w.Group(" 90", "3");
        w.Group(" 70", "1");
        w.Number(" 10", x);
        w.Number(" 20", y);
        w.Number(" 42", 0.4);
        w.Number(" 10", x + 8.0);
        w.Number(" 20", y);
        w.Number(" 10", x + 4.0);
        w.Number(" 20", y + 7.0);
        break;
      default:
        w.Group("  0", "TEXT");
        w.Group("  8", "0");
        w.Number(" 10", x);
        w.Number(" 20", y);
        w.Number(" 40", 2.5);
        w.Group("  1", "A1");
        break;
    }
  }
  w.Group("  0", "ENDBLK");
  w.Group("  8", "0");
}

void Pair(Writer& w) {
  w.Group("  0", "BLOCK");
  w.Group("  8", "0");
  w.Group("  2", "PAIR");
  w.Group(" 70", "0");
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Group("  0", "INSERT");
  w.Group("  8", "0");
  w.Group("  2", "LEAF");
  w.Number(" 10", 0.0);
  w.Number(" 20", 0.0);
  w.Group("  0", "INSERT");
  w.Group("  8", "0");
  w.Group("  2", "LEAF");
  w.Number(" 10", 220.0);
  w.Number(" 20", 0.0);
  // The X scale of -1 mirrors LEAF about its base point before the turn by 15 degrees, so this
  // copy runs back to the left from x = 220. The absent Y scale counts as 1.
  w.Number(" 41", -1.0);
  w.Number(" 50", 15.0);
  w.Group("  0", "ENDBLK");
  w.Group("  8", "0");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_inserts OUTPUT [INSERTS] [SEED]\n");
    return 2;
  }
  const long inserts = argc > 2 ? std::atol(argv[2]) : 100000;
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1992;
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  {
    // The inner block ends the writer's life before fclose, so it cannot outlive the file it was
    // given.
    Writer w(file, "gen_inserts");
    Random r(seed);
    w.Group("  0", "SECTION");
    w.Group("  2", "TABLES");
    w.Group("  0", "TABLE");
    w.Group("  2", "LAYER");
    const char* layers[] = {"0", "A", "B"};
    for (int i = 0; i < 3; ++i) {
      w.Group("  0", "LAYER");
      w.Group("  2", layers[i]);
      w.Group(" 70", "0");
      w.Group(" 62", std::to_string(i + 1));
      w.Group("  6", "CONTINUOUS");
    }
    w.Group("  0", "ENDTAB");
    w.Group("  0", "ENDSEC");
    w.Group("  0", "SECTION");
    w.Group("  2", "BLOCKS");
    Leaf(w);
    Pair(w);
    w.Group("  0", "ENDSEC");
    w.Group("  0", "SECTION");
    w.Group("  2", "ENTITIES");
    for (long i = 0; i < inserts; ++i) {
      w.Group("  0", "INSERT");
      w.Group("  8", layers[i % 3]);
      w.Group("  2", "PAIR");
      // Four draws for an INSERT, in the order x, y, scale, angle and in separate statements;
      // moving one changes the bytes a seed gives. The single scale serves both axes, which keeps
      // circles round.
      w.Number(" 10", r.Uniform(0.0, 100000.0));
      w.Number(" 20", r.Uniform(0.0, 70000.0));
      const double scale = r.Uniform(0.5, 2.0);
      w.Number(" 41", scale);
      w.Number(" 42", scale);
      w.Number(" 50", r.Uniform(0.0, 360.0));
    }
    w.Group("  0", "ENDSEC");
    w.Group("  0", "EOF");
  }
  // Buffered output may reach the disk only now, so a full disk can first show as a failure here.
  if (std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s: %ld INSERTs of a pair of 50-entity blocks\n", argv[1], inserts);
  return 0;
}
