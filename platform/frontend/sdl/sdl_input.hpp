// What the window's events mean to the machine: keys to key texts, typed text to Shift JIS
// keys, window positions to pixels of the 640 x 400 frame through the scale and letterbox.
#pragma once
#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/sdl/frame.hpp"
#include "platform/machine.hpp"

namespace mz {

// Where the frame lies in the renderer's output: as large as fits with its shown aspect
// (640 by shownHeight: kFrameHeight, or kOldMonitorHeight) kept, centred, the rest black bars.
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Viewport&) const = default;
};
Viewport FitFrame(int outputWidth, int outputHeight, int shownHeight = kFrameHeight);

// The window's size in window coordinates and in output pixels (they differ on high-density
// displays), and the frame's shown height.
struct WindowGeometry {
  int windowWidth = 0, windowHeight = 0;
  int outputWidth = 0, outputHeight = 0;
  int shownHeight = kFrameHeight;
};

struct FramePoint {
  int x = 0, y = 0;
  bool operator==(const FramePoint&) const = default;
};
// The frame pixel under a window position; a position on the bars gives the nearest edge.
FramePoint WindowToFrame(int windowX, int windowY, const WindowGeometry& g);

// The largest integer scale whose window (640 by shownHeight at scale 1) fits the usable
// desktop area, at least 1.
int DefaultScale(int usableWidth, int usableHeight, int shownHeight = kFrameHeight);

// The key text of a pressed key that gives no text input (Enter, ESC, cursor keys, page up
// and down, F9, Ctrl-Z), or nullopt.
std::optional<std::string> KeyTextOf(SDL_Keycode key, Uint16 modifiers);
// The Shift JIS keys of typed UTF-8 text, one per character; characters without a Shift JIS
// form are dropped.
std::vector<std::string> KeysOfText(std::string_view utf8);

enum class EventEffect { kNone, kInput, kRedraw, kQuit };

// Feeds one event to the machine's keyboard and pointer.
EventEffect DeliverEvent(const SDL_Event& event, Machine& machine, const WindowGeometry& g);

}  // namespace mz
