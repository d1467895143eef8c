// Event translation for the window front end.
#include "platform/frontend/sdl/sdl_input.hpp"

#include <algorithm>

#include "platform/frontend/sdl/frame.hpp"
#include "platform/sjis_unicode.hpp"

namespace mz {

// The tighter dimension fills the output and the other follows from the aspect. For an output of
// 1000 x 800 and a shown height of 400, 400000 <= 512000 picks the full width: the height is 625
// and y is 175 / 2 = 87. The size is never below 1, because WindowToFrame divides by it.
Viewport FitFrame(int outputWidth, int outputHeight, int shownHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {0, 0, kFrameWidth, shownHeight};
  Viewport v;
  // Compare the aspects in integers: w / h against 640 / shownHeight.
  if (static_cast<long>(outputWidth) * shownHeight <=
      static_cast<long>(outputHeight) * kFrameWidth) {
    v.w = outputWidth;
    v.h = std::max(1, static_cast<int>(static_cast<long>(outputWidth) * shownHeight / kFrameWidth));
  } else {
    v.h = outputHeight;
    v.w =
        std::max(1, static_cast<int>(static_cast<long>(outputHeight) * kFrameWidth / shownHeight));
  }
  v.x = (outputWidth - v.w) / 2;
  v.y = (outputHeight - v.h) / 2;
  return v;
}

// Rows are scaled by kFrameHeight, not the shown height, which undoes the 4:3 stretch. In a 1280 x
// 960 window with equal output and a shown height of 480, window row 479 gives 479.5 * 400 / 960 =
// 199.79, so frame row 199.
FramePoint WindowToFrame(int windowX, int windowY, const WindowGeometry& g) {
  if (g.windowWidth <= 0 || g.windowHeight <= 0) return {};
  const Viewport v = FitFrame(g.outputWidth, g.outputHeight, g.shownHeight);
  // Window coordinates to output pixels (the centre of the pixel), then into the frame.
  const double ox = (windowX + 0.5) * g.outputWidth / g.windowWidth;
  const double oy = (windowY + 0.5) * g.outputHeight / g.windowHeight;
  const int x =
      static_cast<int>(std::clamp((ox - v.x) * kFrameWidth / v.w, 0.0, kFrameWidth - 1.0));
  const int y =
      static_cast<int>(std::clamp((oy - v.y) * kFrameHeight / v.h, 0.0, kFrameHeight - 1.0));
  return {x, y};
}

// Integer division rounds each factor down; an area smaller than the frame gives 0, which is
// raised to 1.
int DefaultScale(int usableWidth, int usableHeight, int shownHeight) {
  return std::max(1, std::min(usableWidth / kFrameWidth, usableHeight / shownHeight));
}

std::optional<std::string> KeyTextOf(SDL_Keycode key, Uint16 modifiers) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key::kEnter;
    case SDLK_ESCAPE:
      return key::kEsc;
    case SDLK_UP:
      return key::kUp;
    case SDLK_DOWN:
      return key::kDown;
    case SDLK_PAGEUP:
      return key::kPageUp;
    case SDLK_PAGEDOWN:
      return key::kPageDown;
    case SDLK_F9:
      return key::kF9;
    case SDLK_z:
      if ((modifiers & KMOD_CTRL) != 0) return key::kCtrlZ;
      // A plain z arrives as SDL_TEXTINPUT as well, so reporting it here would enter it twice.
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> KeysOfText(std::string_view utf8) {
  std::vector<std::string> keys;
  size_t pos = 0;
  while (pos < utf8.size()) {
    auto cp = DecodeUtf8(utf8, pos);
    if (!cp) {
      // Skipping a single byte keeps malformed input from stalling the loop and lets decoding
      // resume at the next byte.
      ++pos;
      continue;
    }
    if (auto sjis = UnicodeToSjis(*cp)) keys.push_back(std::move(*sjis));
  }
  return keys;
}

EventEffect DeliverEvent(const SDL_Event& event, Machine& machine, const WindowGeometry& g) {
  switch (event.type) {
    case SDL_QUIT:
      return EventEffect::kQuit;
    case SDL_KEYDOWN:
      if (auto text = KeyTextOf(event.key.keysym.sym, event.key.keysym.mod)) {
        machine.keyboard.Push(std::move(*text));
        return EventEffect::kInput;
      }
      return EventEffect::kNone;
    case SDL_TEXTINPUT: {
      auto keys = KeysOfText(event.text.text);
      for (auto& k : keys) machine.keyboard.Push(std::move(k));
      // Moving the strings out leaves the vector's size as it was, so this still tells whether a
      // key was pushed.
      return keys.empty() ? EventEffect::kNone : EventEffect::kInput;
    }
    case SDL_MOUSEBUTTONDOWN:
      // SDL also synthesizes mouse events from touches; those carry this id and are ignored.
      if (event.button.which == SDL_TOUCH_MOUSEID) return EventEffect::kNone;
      if (event.button.button == SDL_BUTTON_LEFT) {
        FramePoint p = WindowToFrame(event.button.x, event.button.y, g);
        machine.pointer.PressLeft(p.x, p.y);
        return EventEffect::kInput;
      }
      if (event.button.button == SDL_BUTTON_RIGHT) {
        machine.pointer.PressRight();
        return EventEffect::kInput;
      }
      return EventEffect::kNone;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          // The picture itself has not changed, so PresentIfDue can reuse the texture without
          // composing again.
          return EventEffect::kRedraw;
        default:
          return EventEffect::kNone;
      }
    default:
      return EventEffect::kNone;
  }
}

}  // namespace mz
