/*
 * Writes the display to files and reads a plane image back. The text functions build whole strings
 * from cells addressed by row and column from 1, and the matching writers store them through
 * WriteTextFile. The plane goes through libpng: a pixel's low three bits pick its colour from
 * kPlaneRgb on writing, and reading searches the same table for the index. WriteSnapshot calls the
 * three writers in turn.
 */
#include "platform/dump.hpp"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/sjis_unicode.hpp"

namespace mz {
namespace {

void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a full disk shows in the test below. A failed open leaves the
  // stream in a failed state and ends there too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct FileCloser {
  // The result of fclose is lost here, which is why WritePlanePng closes its file by hand on
  // success.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string ScreenRowUtf8(const TextScreen& text, int row) {
  std::string out;
  out.reserve(TextScreen::kColumns);
  for (int col = 1; col <= TextScreen::kColumns; ++col) {
    const TextCell& cell = text.At(row, col);
    // The column test comes before the second At, so a lead in the last column does not ask for a
    // cell beyond the row.
    if (cell.part == CellPart::kLead && col < TextScreen::kColumns &&
        text.At(row, col + 1).part == CellPart::kTrail) {
      auto cp = SjisPairToUnicode(cell.byte, text.At(row, col + 1).byte);
      AppendUtf8(out, cp.value_or(kReplacementCharacter));
      // The trail's column is used up; without this step it would add a blank of its own.
      ++col;
    } else if (cell.part == CellPart::kSingle) {
      AppendUtf8(out, SjisByteToUnicode(cell.byte).value_or(U' '));
    } else {
      out += ' ';
    }
  }
  return out;
}

std::string ScreenDumpText(const TextScreen& text) {
  std::string out;
  out.reserve(TextScreen::kRows * (TextScreen::kColumns + 1));
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    out += ScreenRowUtf8(text, row);
    out += '\n';
  }
  return out;
}

std::string AttrsDumpText(const TextScreen& text) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string out;
  out.reserve(TextScreen::kRows * (TextScreen::kColumns + 1));
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      // The mask keeps the index inside the 32 digits: colour 17 gives "H". With 80 digits and a
      // line end per row, row 2 starts at offset 81.
      out += kDigits[text.At(row, col).colour & 31];
    }
    out += '\n';
  }
  return out;
}

void WriteScreenDump(const TextScreen& text, const std::filesystem::path& path) {
  WriteTextFile(path, ScreenDumpText(text));
}

void WriteAttrsDump(const TextScreen& text, const std::filesystem::path& path) {
  WriteTextFile(path, AttrsDumpText(text));
}

void WritePlanePng(const GraphicsPlane& plane, const std::filesystem::path& path) {
  constexpr int kW = GraphicsPlane::kWidth, kH = GraphicsPlane::kHeight;
  std::vector<png_byte> rgb(static_cast<size_t>(kW) * kH * 3);
  const std::vector<uint8_t>& px = plane.Pixels();
  for (size_t i = 0; i < static_cast<size_t>(kW) * kH; ++i) {
    // The mask keeps the index inside the eight colours. Magenta, FF00FFh, is then split into FFh,
    // 00h and FFh, each cast keeping the lowest eight bits.
    uint32_t c = kPlaneRgb[px[i] & 7];
    rgb[i * 3] = static_cast<png_byte>(c >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(c >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(c);
  }
  // The row pointers lead into rgb, which must not be resized until the image is written.
  std::vector<png_bytep> rows(kH);
  for (int y = 0; y < kH; ++y) rows[y] = rgb.data() + static_cast<size_t>(y) * kW * 3;

  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // info is null when either creation failed, so one test covers both.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng: out of memory");
  }
  // libpng reports its failures by longjmp; nothing with a destructor lives between here and
  // the end of the writing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path.string());
  }
  png_init_io(png, file.get());
  // Level 1 favours speed over file size.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may fail to reach the disk as late as fclose, so the file is taken from its
  // owner and the result checked.
  std::FILE* f = file.release();
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> ReadPlanePng(const std::filesystem::path& path) {
  constexpr int kW = GraphicsPlane::kWidth, kH = GraphicsPlane::kHeight;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw std::runtime_error("cannot read PNG " + path.string());
  }
  // The size is checked before the pixel buffer is allocated.
  if (image.width != kW || image.height != kH) {
    png_image_free(&image);
    throw std::runtime_error("not a 640 x 400 image: " + path.string());
  }
  // This must be set before PNG_IMAGE_SIZE, which computes from it. libpng converts other layouts,
  // such as palette images, to RGB.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error("cannot read PNG " + path.string());
  }
  // 255 stays where no colour matches exactly: 0000FEh is not taken as blue.
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH, 255);
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t c = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
    for (size_t k = 0; k < kPlaneRgb.size(); ++k) {
      if (kPlaneRgb[k] == c) out[i] = static_cast<uint8_t>(k);
    }
  }
  return out;
}

void WriteSnapshot(const TextScreen& text, const GraphicsPlane& plane,
                   const std::filesystem::path& base) {
  auto with = [&](const char* ext) {
    std::filesystem::path p = base;
    // Appending keeps dots in the name: "run.1" becomes "run.1.txt", where replace_extension would
    // give "run.txt".
    p += ext;
    return p;
  };
  WriteScreenDump(text, with(".txt"));
  WriteAttrsDump(text, with(".attrs"));
  WritePlanePng(plane, with(".png"));
}

}  // namespace mz
