// Composition of the window's picture: the graphics plane in its colours with the text layer
// on top, as a 640 x 400 buffer of 0xRRGGBB pixels. Pure: no SDL.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/frontend/sdl/glyph_font.hpp"
#include "platform/screen.hpp"

namespace mz {

inline constexpr int kFrameWidth = GraphicsPlane::kWidth;
inline constexpr int kFrameHeight = GraphicsPlane::kHeight;
// The frame's height as shown with the old monitor's proportions (--aspect=4:3): its 640 x 400
// pixels filled a 4:3 screen, each pixel 1.2 times as tall as wide.
inline constexpr int kOldMonitorHeight = 480;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// The eight digital colours by plane number and by text number (the two numberings differ).
inline constexpr uint32_t kPlanePalette[8] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
                                              0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};
inline constexpr uint32_t kTextPalette[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                             0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Blinking text is shown for half of each period (about 1.5 Hz).
inline constexpr uint32_t kBlinkHalfPeriodMs = 333;

struct FrameInfo {
  bool hasBlink = false;  // some visible cell blinks: the picture changes with the phase
};

// Draws the frame into `out` (resized to 640 x 400). A glyph's set pixels take the cell's
// colour and the others let the plane through; in reverse video it is the other way round, so
// a reverse blank is a solid block. Blinking cells are left out while blinkOn is false. A
// double-byte character covers its two cells in the lead cell's colour; one whose glyph is 8
// pixels wide is stretched to 16. A character the font lacks is drawn as U+FFFD.
FrameInfo ComposeFrame(const TextScreen& text, const GraphicsPlane& plane, const GlyphFont& font,
                       bool blinkOn, std::vector<uint32_t>& out);

}  // namespace mz
