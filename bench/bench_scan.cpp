// Times the data check on a machine without a front end: the drawing's folder is drive C:, the
// drawing is read once by ScanDrawingExtents with its progress on the (unseen) message line.
//
//   bench_scan DRAWING [REPEAT]
//
// DRAWING needs an 8.3 name (the benchmark writes BENCH.DXF). Prints one line per run:
//   data check: SECONDS s, BYTES bytes, max (X, Y) min (X, Y)
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_clock.hpp"
#include "console/console.hpp"
#include "dxf/measures.hpp"
#include "dxf/scan.hpp"
#include "platform/errors.hpp"
#include "platform/machine.hpp"

using mz::bench::Now;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_scan DRAWING [REPEAT]\n");
    return 2;
  }
  const std::filesystem::path drawing = std::filesystem::absolute(argv[1]);
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::string dosPath = "C:\\" + drawing.filename().string();
  const auto bytes = std::filesystem::file_size(drawing);
  try {
    for (int i = 0; i < repeat; ++i) {
      mz::Machine machine;
      machine.dos.MapDrive('C', drawing.parent_path());
      mz::Console console(machine);
      mz::DrawingMeasures measures;
      std::string lastKey;
      const double start = Now();
      mz::ScanDrawingExtents(console, dosPath, measures, lastKey);
      const double seconds = Now() - start;
      const mz::Extents& e = measures.drawingExtents;
      std::printf("data check: %.3f s, %llu bytes, max (%g, %g) min (%g, %g)\n", seconds,
                  static_cast<unsigned long long>(bytes), e.maxX, e.maxY, e.minX, e.minY);
    }
  } catch (const mz::ProgramError& e) {
    std::fprintf(stderr, "bench_scan: error %d\n", e.number);
    return 1;
  }
  return 0;
}
