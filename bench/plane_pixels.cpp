// Writes the colour indices of a plane dump (640 x 400 PNG, row by row, one byte a pixel) to
// standard output, so that a digest of the picture does not depend on the PNG encoder.
//
//   plane_pixels PLANE.png
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/dump.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plane_pixels PLANE.png\n");
    return 2;
  }
  try {
    const std::vector<uint8_t> pixels = mz::ReadPlanePng(argv[1]);
    if (std::fwrite(pixels.data(), 1, pixels.size(), stdout) != pixels.size()) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plane_pixels: %s\n", e.what());
    return 1;
  }
  return 0;
}
