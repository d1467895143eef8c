// Times the data check of ENTITIES=ALL on a machine without a front end, as bench_scan times
// the data check: the drawing's folder is drive C:, the drawing is read once by
// ScanDrawingExtentsAll with its progress on the (unseen) message line.
//
//   bench_all DRAWING [REPEAT]
//
// DRAWING needs an 8.3 name. Prints one line per run:
//   data check ALL: SECONDS s, BYTES bytes, max (X, Y) min (X, Y), BLOCKS blocks, HELD bytes held
#include <cstdio>
#include <string>

#include "bench/time_data_check.hpp"
#include "entity/scene.hpp"
#include "measure/scan_all.hpp"

namespace {

struct DataCheckAll {
  mz::DrawingModel model;
  void Run(mz::Console& console, const std::string& path, mz::DrawingMeasures& measures,
           std::string& lastKey) {
    mz::ScanDrawingExtentsAll(console, path, measures, lastKey, model);
  }
  void Print(double seconds, unsigned long long bytes, const mz::DrawingMeasures& measures) {
    const mz::Extents& e = measures.drawingExtents;
    std::printf(
        "data check ALL: %.3f s, %llu bytes, max (%.17g, %.17g) min (%.17g, %.17g), %d blocks, "
        "%zu bytes held\n",
        seconds, bytes, e.maxX, e.maxY, e.minX, e.minY, model.blocks.Count(),
        model.blocks.BytesHeld());
  }
};

}  // namespace

int main(int argc, char** argv) {
  return mz::bench::TimeDataCheck<DataCheckAll>(argc, argv, "bench_all");
}
