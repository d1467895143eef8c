// The window front end and its factory.
#include "platform/frontend/sdl/sdl_front_end.hpp"

#include <stdexcept>
#include <string>

#include "platform/errors.hpp"
#include "platform/frontend/frontend_factory.hpp"
#include "platform/frontend/sdl/frame.hpp"
#include "platform/frontend/sdl/sdl_probe.hpp"

namespace mz {
namespace {

// SDL keeps only the latest error text, so this must be called before another SDL call can replace
// the reason.
[[noreturn]] void SdlFailure(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// A positive setting is taken as it is. Otherwise the first display decides: with 1920 x 1080
// usable and a shown height of 400, 1032 rows remain after the margin, so the scale is min(3, 2) =
// 2. If the display cannot be queried, the scale is 1.
int ChooseScale(int asked, int shownHeight) {
  if (asked > 0) return asked;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  // Leave room for the window's decorations.
  return DefaultScale(usable.w, usable.h - 48, shownHeight);
}

}  // namespace

// The destructor does not run for a constructor that throws, so the catch block releases what was
// already made and rethrows. Past that block the window, renderer and texture are all non-null,
// which the other methods rely on.
SdlFrontEnd::SdlFrontEnd(Machine& machine, GlyphFont font, const SdlSettings& settings)
    : machine_(machine),
      font_(std::move(font)),
      shownHeight_(settings.oldMonitorAspect ? kOldMonitorHeight : kFrameHeight) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) SdlFailure("SDL cannot start");
  try {
    const int scale = ChooseScale(settings.scale, shownHeight_);
    window_ = SDL_CreateWindow("MIZARO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kFrameWidth * scale, shownHeight_ * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) SdlFailure("cannot open the window");
    SDL_SetWindowMinimumSize(window_, kFrameWidth / 2, shownHeight_ / 2);
    // SDL reads this hint when a texture is created, so it has to be set before SDL_CreateTexture
    // to affect this one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!settings.softwareRenderer) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // Reached both when software rendering was asked for and when the default renderer could not
    // be made.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) SdlFailure("cannot draw in the window");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kFrameWidth, kFrameHeight);
    if (!texture_) SdlFailure("cannot make the frame texture");
  } catch (...) {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw;
  }
  SDL_ShowCursor(machine_.pointer.Visible() ? SDL_ENABLE : SDL_DISABLE);
  SDL_StartTextInput();
  PresentIfDue(SDL_GetTicks());
}

SdlFrontEnd::~SdlFrontEnd() {
  SDL_StopTextInput();
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowGeometry SdlFrontEnd::Geometry() const {
  WindowGeometry g;
  g.shownHeight = shownHeight_;
  SDL_GetWindowSize(window_, &g.windowWidth, &g.windowHeight);
  if (SDL_GetRendererOutputSize(renderer_, &g.outputWidth, &g.outputHeight) != 0) {
    g.outputWidth = g.windowWidth;
    g.outputHeight = g.windowHeight;
  }
  return g;
}

void SdlFrontEnd::PointerVisibilityChanged(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// Pump gets here once in 256 calls, Service on each call; the time check then drops calls less
// than 33 ms after the last poll. The unsigned difference stays right when the tick counter wraps.
void SdlFrontEnd::PollSlowly() {
  const uint32_t now = SDL_GetTicks();
  if (now - lastPoll_ < kFrameIntervalMs) return;
  lastPoll_ = now;
  HandleEvents(nullptr);
  PresentIfDue(now);
}

int SdlFrontEnd::HandleEvents(const SDL_Event* first) {
  int handled = 0;
  // The window's size as of the events about to be read, so that a click after a resize maps
  // through the new letterbox.
  SDL_PumpEvents();
  const WindowGeometry g = Geometry();
  auto handle = [&](const SDL_Event& e) {
    ++handled;
    const EventEffect effect = DeliverEvent(e, machine_, g);
    // The exception leaves through Idle, Pump or Service, and events still queued behind the quit
    // are not delivered.
    if (effect == EventEffect::kQuit) throw ProgramEnd{0};
    if (effect == EventEffect::kRedraw) redraw_ = true;
  };
  if (first) handle(*first);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
  return handled;
}

bool SdlFrontEnd::ScreenChanged() const {
  return machine_.text.Generation() != textGeneration_ ||
         machine_.plane.Generation() != planeGeneration_;
}

void SdlFrontEnd::PresentIfDue(uint32_t now) {
  const bool blinkOn = BlinkOn(now);
  // A changed screen or blink phase needs a new composition; redraw_ alone only copies the
  // existing texture to the window again.
  const bool recompose = !presented_ || ScreenChanged() || (hasBlink_ && blinkOn != blinkOn_);
  if (!recompose && !redraw_) return;
  if (recompose) {
    // Returning before the generations are stored keeps the change pending, so a later call still
    // sees it and presents it.
    if (presented_ && now - lastPresent_ < kFrameIntervalMs) return;
    textGeneration_ = machine_.text.Generation();
    planeGeneration_ = machine_.plane.Generation();
    blinkOn_ = blinkOn;
    // ComposeFrame reports blinking cells in the hidden phase too; otherwise blinking would stop
    // after the first frame without them.
    hasBlink_ = ComposeFrame(machine_.text, machine_.plane, font_, blinkOn, frame_).hasBlink;
    SDL_UpdateTexture(texture_, nullptr, frame_.data(), kFrameWidth * sizeof(uint32_t));
  }
  const WindowGeometry g = Geometry();
  const Viewport v = FitFrame(g.outputWidth, g.outputHeight, g.shownHeight);
  const SDL_Rect dst{v.x, v.y, v.w, v.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  presented_ = true;
  redraw_ = false;
  lastPresent_ = now;
  ++framesPresented_;
}

// With a change pending 10 ms after the last frame the wait is 23 ms, and at least 1 ms when the
// frame is overdue. With blinking text it runs to the next phase edge: at tick 1000 that is 333 -
// 1 = 332 ms.
uint32_t SdlFrontEnd::TimeToNextFrame(uint32_t now) const {
  if (ScreenChanged() || redraw_) {
    const uint32_t since = now - lastPresent_;
    return since >= kFrameIntervalMs ? 1 : kFrameIntervalMs - since;
  }
  if (hasBlink_) return kBlinkHalfPeriodMs - now % kBlinkHalfPeriodMs;
  return kLongestWait;
}

void SdlFrontEnd::Idle() {
  uint32_t now = SDL_GetTicks();
  // Events already waiting (input among them) end the wait before it starts.
  const int handled = HandleEvents(nullptr);
  PresentIfDue(now);
  if (handled > 0) return;
  SDL_Event e;
  // SDL_WaitEventTimeout takes the event off the queue, so it is passed on explicitly or it would
  // be lost.
  if (SDL_WaitEventTimeout(&e, static_cast<int>(TimeToNextFrame(now)))) HandleEvents(&e);
  now = SDL_GetTicks();
  lastPoll_ = now;
  PresentIfDue(now);
}

// The font is loaded and the window probed before the front end is built, so either failure throws
// before its constructor runs.
std::unique_ptr<FrontEnd> MakeSdlFrontEnd(Machine& machine, const MachineOptions& options) {
  GlyphFont font = GlyphFont::Load(kUnifontJapanesePath);
  SdlSettings settings;
  settings.scale = options.scale;
  settings.oldMonitorAspect = options.oldMonitorAspect;
  if (const std::string why = ProbeSdlWindow(settings.softwareRenderer); !why.empty()) {
    throw std::runtime_error(why);
  }
  return std::make_unique<SdlFrontEnd>(machine, std::move(font), settings);
}

}  // namespace mz
