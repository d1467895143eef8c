// The window front end: the screen model shown in an SDL2 window scaled by an integer factor
// (letterboxed when resized), the keyboard and mouse fed from its events. It presents at most
// about 30 frames a second and only when the screen or the blink phase changed; a poll costs a
// counter decrement, a wait sleeps in SDL's event wait.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/frontend/sdl/frame.hpp"
#include "platform/frontend/sdl/glyph_font.hpp"
#include "platform/frontend/sdl/sdl_input.hpp"
#include "platform/machine.hpp"

namespace mz {

inline constexpr uint32_t kFrameIntervalMs = 33;

struct SdlSettings {
  int scale = 0;                  // window scale; 0: the largest that fits the desktop
  bool oldMonitorAspect = false;  // the frame shown 4:3, its pixels 1.2 times as tall as wide
  bool softwareRenderer = false;  // tests: render without a GPU
};

class SdlFrontEnd : public FrontEnd {
 public:
  // Opens the window; throws std::runtime_error with SDL's reason when it cannot.
  SdlFrontEnd(Machine& machine, GlyphFont font, const SdlSettings& settings);
  ~SdlFrontEnd() override;
  SdlFrontEnd(const SdlFrontEnd&) = delete;
  SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

  void Pump() override {
    if (--pollCountdown_ != 0) return;
    pollCountdown_ = kPollStride;
    PollSlowly();
  }
  // Handles the events that are waiting; when there are none, sleeps until one comes or a
  // frame is due. Throws ProgramEnd{0} when the window was closed.
  void Idle() override;
  void PointerVisibilityChanged(bool visible) override;
  void Service() override { PollSlowly(); }

  // For tests: the window, its geometry, the frame last composed and the frames presented.
  SDL_Window* Window() const { return window_; }
  SDL_Renderer* Renderer() const { return renderer_; }
  WindowGeometry Geometry() const;
  const std::vector<uint32_t>& LastFrame() const { return frame_; }
  uint64_t FramesPresented() const { return framesPresented_; }

 private:
  static constexpr int kPollStride = 256;

  void PollSlowly();
  // Handles every waiting event (and `first`, when given); returns how many there were.
  int HandleEvents(const SDL_Event* first);
  // Presents when something changed and a frame is due (or always with `force`).
  void PresentIfDue(uint32_t now);
  // Milliseconds until the picture may next need presenting.
  uint32_t TimeToNextFrame(uint32_t now) const;
  static bool BlinkOn(uint32_t now) { return (now / kBlinkHalfPeriodMs) % 2 == 0; }
  bool ScreenChanged() const;

  static constexpr uint32_t kLongestWait = 500;

  Machine& machine_;
  GlyphFont font_;
  int shownHeight_ = kFrameHeight;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint32_t> frame_;
  int pollCountdown_ = kPollStride;
  uint32_t lastPoll_ = 0;
  uint32_t lastPresent_ = 0;
  uint64_t framesPresented_ = 0;
  bool presented_ = false;  // false until the first frame
  bool redraw_ = true;      // the window needs the texture again (exposed, resized)
  uint64_t textGeneration_ = 0;
  uint64_t planeGeneration_ = 0;
  bool hasBlink_ = false;
  bool blinkOn_ = true;
};

}  // namespace mz
