// Dumps of the display for tests and scripted runs: the text layer as UTF-8, the colours of
// its cells in base 32, and the graphics plane as a 640 x 400 PNG in its eight colours.
// File writers throw std::runtime_error when a file cannot be written.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/screen.hpp"

namespace mz {

// 25 lines, each ended by "\n": the 80 columns of a row. A double-byte character is one
// character covering its two columns; a lone half, a control byte or a byte that is no
// character shows as a blank. Trailing blanks are kept.
std::string ScreenDumpText(const TextScreen& text);
// One row of it (1-25) without the line end: 80 columns as UTF-8.
std::string ScreenRowUtf8(const TextScreen& text, int row);
// 25 lines of 80 characters, each cell's colour 0-31 as a base-32 digit (0-9, A-V).
std::string AttrsDumpText(const TextScreen& text);

// The plane's colour indices as RGB: 0 black, 1 blue, 2 red, 3 magenta, 4 green, 5 cyan,
// 6 yellow, 7 white, each at full intensity.
inline constexpr std::array<uint32_t, 8> kPlaneRgb = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
                                                      0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};

void WriteScreenDump(const TextScreen& text, const std::filesystem::path& path);
void WriteAttrsDump(const TextScreen& text, const std::filesystem::path& path);
// An 8-bit RGB PNG of the plane.
void WritePlanePng(const GraphicsPlane& plane, const std::filesystem::path& path);
// Reads a plane PNG back into colour indices (row by row, 640 x 400); a pixel of another
// colour becomes 255. Throws std::runtime_error for a file that is no 640 x 400 PNG.
std::vector<uint8_t> ReadPlanePng(const std::filesystem::path& path);

// NAME.txt, NAME.attrs and NAME.png of the display at this moment.
void WriteSnapshot(const TextScreen& text, const GraphicsPlane& plane,
                   const std::filesystem::path& base);

}  // namespace mz
