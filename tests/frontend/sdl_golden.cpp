// Golden frames: reading and writing 8-bit RGB PNGs through libpng's simplified API.
#ifdef MIZARO_HAVE_SDL
#include "tests/frontend/sdl_golden.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/frontend/sdl/frame.hpp"
#include "tests/support/support.hpp"

namespace mz::test {

namespace fs = std::filesystem;

namespace {

// Pixels come back row by row as 0x00RRGGBB; a file that is missing, damaged or of another size
// throws.
std::vector<uint32_t> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw std::runtime_error("cannot read " + path.string());
  }
  image.format = PNG_FORMAT_RGB;
  // The size macro uses the width and height from the begin call and the format set above, so both
  // must come first.
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot decode " + path.string());
  }
  if (image.width != kFrameWidth || image.height != kFrameHeight) {
    throw std::runtime_error(path.string() + " is not 640 x 400");
  }
  std::vector<uint32_t> frame(kFrameWidth * kFrameHeight);
  for (size_t i = 0; i < frame.size(); ++i) {
    // Bytes 0x12, 0x34, 0x56 become 0x123456; the top byte stays zero.
    frame[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return frame;
}

void WritePng(const std::vector<uint32_t>& frame, const fs::path& path) {
  std::vector<png_byte> rgb(frame.size() * 3);
  for (size_t i = 0; i < frame.size(); ++i) {
    // Each cast keeps the low 8 bits, so the pixel's top byte is not stored.
    rgb[3 * i] = static_cast<png_byte>(frame[i] >> 16);
    rgb[3 * i + 1] = static_cast<png_byte>(frame[i] >> 8);
    rgb[3 * i + 2] = static_cast<png_byte>(frame[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kFrameWidth;
  image.height = kFrameHeight;
  image.format = PNG_FORMAT_RGB;
  // Row stride 0 means tightly packed rows; libpng reads 640 x 400 x 3 bytes, so the frame must
  // hold that many pixels.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

void ExpectGoldenFrame(const std::vector<uint32_t>& frame, const std::string& name) {
  const fs::path golden = TestDataPath("frontend/" + name + ".png");
  // Only the first character is tested; updating returns without comparing anything.
  if (const char* update = std::getenv("MIZARO_UPDATE_GOLDENS"); update && *update == '1') {
    fs::create_directories(golden.parent_path());
    WritePng(frame, golden);
    return;
  }
  const std::vector<uint32_t> expected = ReadPng(golden);
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    // The post-increment is 0 only at the first mismatch, so first keeps the lowest index. All 32
    // bits are compared, so a nonzero top byte counts as a difference.
    if (frame[i] != expected[i] && differ++ == 0) first = i;
  }
  if (differ != 0) {
    const fs::path actual = fs::current_path() / (name + ".actual.png");
    WritePng(frame, actual);
    // Index 1290 reads as x 10, y 2. The failure is non-fatal, so the calling test goes on.
    ADD_FAILURE() << differ << " pixels differ from " << golden << ", the first at x "
                  << first % kFrameWidth << " y " << first / kFrameWidth << "; see " << actual;
  }
}

}  // namespace mz::test
#endif  // MIZARO_HAVE_SDL
