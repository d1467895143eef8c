// Times the data check on a machine without a front end: the drawing's folder is drive C:, the
// drawing is read once by ScanDrawingExtents with its progress on the (unseen) message line.
//
//   bench_scan DRAWING [REPEAT]
//
// DRAWING needs an 8.3 name (the benchmark writes BENCH.DXF). Prints one line per run:
//   data check: SECONDS s, BYTES bytes, max (X, Y) min (X, Y)
#include <cstdio>
#include <string>

#include "bench/time_data_check.hpp"
#include "dxf/scan.hpp"

namespace {

struct DataCheck {
  void Run(mz::Console& console, const std::string& path, mz::DrawingMeasures& measures,
           std::string& lastKey) {
    mz::ScanDrawingExtents(console, path, measures, lastKey);
  }
  void Print(double seconds, unsigned long long bytes, const mz::DrawingMeasures& measures) {
    const mz::Extents& e = measures.drawingExtents;
    std::printf("data check: %.3f s, %llu bytes, max (%g, %g) min (%g, %g)\n", seconds, bytes,
                e.maxX, e.maxY, e.minX, e.minY);
  }
};

}  // namespace

int main(int argc, char** argv) {
  return mz::bench::TimeDataCheck<DataCheck>(argc, argv, "bench_scan");
}
