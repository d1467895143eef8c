// The window front end on SDL's dummy video driver with the software renderer: the geometry
// of scale and letterbox, events into the keyboard and the pointer, closing, presentation.
#ifdef MIZARO_HAVE_SDL
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/exit_codes.hpp"
#include "platform/frontend/sdl/frame.hpp"
#include "platform/frontend/sdl/sdl_front_end.hpp"
#include "platform/frontend/sdl/sdl_input.hpp"
#include "platform/machine.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Hex;

// Typed text arrives in UTF-8, whatever the charset of the program's literals.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(SdlGeometry, FrameFitsWithItsAspectKept) {
  struct {
    int w, h;
    int shownHeight;
    Viewport v;
  } const kCases[] = {
      {1280, 800, 400, {0, 0, 1280, 800}},     // exact scale 2
      {1280, 1000, 400, {0, 100, 1280, 800}},  // bars above and below
      {1500, 800, 400, {110, 0, 1280, 800}},   // bars left and right
      {641, 401, 400, {0, 0, 641, 400}},
      {0, 0, 400, {0, 0, 640, 400}},  // a minimised window
      // The old monitor's proportions: 4:3.
      {1280, 960, 480, {0, 0, 1280, 960}},
      {1280, 800, 480, {107, 0, 1066, 800}},
      {1280, 1000, 480, {0, 20, 1280, 960}},
      {0, 0, 480, {0, 0, 640, 480}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FitFrame(c.w, c.h, c.shownHeight), c.v) << c.w << "x" << c.h << " " << c.shownHeight;
  }
}

TEST(SdlGeometry, WindowPositionsBecomeFramePixels) {
  struct {
    WindowGeometry g;
    int wx, wy;
    FramePoint p;
  } const kCases[] = {
      {{1280, 800, 1280, 800}, 0, 0, {0, 0}},
      {{1280, 800, 1280, 800}, 1, 1, {0, 0}},
      {{1280, 800, 1280, 800}, 21, 35, {10, 17}},
      {{1280, 800, 1280, 800}, 1279, 799, {639, 399}},
      {{1920, 1200, 1920, 1200}, 300, 300, {100, 100}},   // scale 3
      {{1280, 1000, 1280, 1000}, 640, 100, {320, 0}},     // top edge of the frame
      {{1280, 1000, 1280, 1000}, 640, 50, {320, 0}},      // on the bar: nearest edge
      {{1280, 1000, 1280, 1000}, 1279, 999, {639, 399}},  // below the frame
      {{1500, 800, 1500, 800}, 110, 400, {0, 200}},       // left bar's inner edge
      {{640, 400, 1280, 800}, 100, 50, {100, 50}},        // output twice the window size
      {{1000, 625, 1000, 625}, 999, 624, {639, 399}},     // a fractional scale
      // 4:3: each frame row is 1.2 window rows tall.
      {{1280, 960, 1280, 960, 480}, 21, 35, {10, 14}},
      {{1280, 960, 1280, 960, 480}, 1279, 959, {639, 399}},
      {{1280, 800, 1280, 800, 480}, 107, 400, {0, 200}},  // left bar's inner edge
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WindowToFrame(c.wx, c.wy, c.g), c.p)
        << c.g.windowWidth << "x" << c.g.windowHeight << " at " << c.wx << "," << c.wy;
  }
}

TEST(SdlGeometry, DefaultScaleIsTheLargestThatFitsTheDesktop) {
  struct {
    int w, h, shownHeight, scale;
  } const kCases[] = {
      {1920, 1032, 400, 2}, {2560, 1392, 400, 3}, {3840, 2112, 400, 5}, {1280, 800, 400, 2},
      {1279, 800, 400, 1},  {1024, 720, 400, 1},  {800, 552, 400, 1},   {320, 200, 400, 1},
      {1920, 1032, 480, 2}, {2560, 1392, 480, 2}, {3840, 2112, 480, 4}, {1280, 959, 480, 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DefaultScale(c.w, c.h, c.shownHeight), c.scale)
        << c.w << "x" << c.h << " " << c.shownHeight;
  }
}

TEST(SdlKeys, KeyTextsAndTypedCharacters) {
  struct {
    SDL_Keycode key;
    Uint16 mod;
    std::string text;  // empty: no key text (the character comes as text input)
  } const kCases[] = {
      {SDLK_RETURN, 0, key::kEnter},
      {SDLK_KP_ENTER, 0, key::kEnter},
      {SDLK_ESCAPE, 0, key::kEsc},
      {SDLK_UP, 0, key::kUp},
      {SDLK_DOWN, 0, key::kDown},
      {SDLK_PAGEUP, 0, key::kPageUp},
      {SDLK_PAGEDOWN, 0, key::kPageDown},
      {SDLK_F9, 0, key::kF9},
      {SDLK_z, KMOD_LCTRL, key::kCtrlZ},
      {SDLK_z, KMOD_RCTRL, key::kCtrlZ},
      {SDLK_z, 0, ""},
      {SDLK_1, 0, ""},
      {SDLK_F1, 0, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(KeyTextOf(c.key, c.mod).value_or(""), c.text) << SDL_GetKeyName(c.key);
  }
  // One key per character; a character Shift JIS cannot hold is dropped.
  const std::string typed = Utf8(u8"9a\\ ｱ図é");
  EXPECT_EQ(KeysOfText(typed), (std::vector<std::string>{"9", "a", "\\", " ", "\xB1", "図"}));
}

// --- On SDL's dummy driver ------------------------------------------------------------------

class SdlWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    try {
      font_ = new GlyphFont(GlyphFont::Load(kUnifontJapanesePath));
    } catch (const std::exception& e) {
      fontError_ = e.what();
    }
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(font_, nullptr) << fontError_;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      GTEST_SKIP() << "SDL cannot start even on the dummy driver: " << SDL_GetError();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  std::unique_ptr<SdlFrontEnd> Open(int scale = 2, bool oldMonitorAspect = false) {
    SdlSettings settings;
    settings.scale = scale;
    settings.oldMonitorAspect = oldMonitorAspect;
    settings.softwareRenderer = true;
    auto fe = std::make_unique<SdlFrontEnd>(machine_, *font_, settings);
    machine_.frontEnd = fe.get();
    return fe;
  }

  static void PushKey(SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void PushText(const char8_t* text) {
    const std::string utf8 = Utf8(text);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  static void PushClick(Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  // An event that means nothing to the machine, so that a wait returns at once.
  static void PushNothing() {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  }

  std::vector<std::string> TakeKeys() {
    std::vector<std::string> keys;
    while (!machine_.keyboard.Empty()) keys.push_back(machine_.keyboard.Read());
    return keys;
  }

  static GlyphFont* font_;
  static std::string fontError_;
  Machine machine_;
};

GlyphFont* SdlWindow::font_ = nullptr;
std::string SdlWindow::fontError_;

// The dummy driver's desktop is 1024 x 768: without a scale asked for, the window is 640 x 400
// (at scale 2 it would not fit), or 640 x 480 with the old monitor's proportions.
TEST_F(SdlWindow, OpensAtTheScaleAskedOrTheLargestThatFits) {
  struct {
    int scale;
    bool oldMonitorAspect;
    int w, h;
  } const kCases[] = {
      {1, false, 640, 400}, {2, false, 1280, 800}, {3, false, 1920, 1200},
      {0, false, 640, 400}, {2, true, 1280, 960},  {0, true, 640, 480},
  };
  for (const auto& c : kCases) {
    auto fe = Open(c.scale, c.oldMonitorAspect);
    const WindowGeometry g = fe->Geometry();
    EXPECT_EQ(g.windowWidth, c.w) << c.scale << " " << c.oldMonitorAspect;
    EXPECT_EQ(g.windowHeight, c.h) << c.scale << " " << c.oldMonitorAspect;
  }
}

TEST_F(SdlWindow, KeysReachTheKeyboardInOrder) {
  auto fe = Open();
  PushKey(SDLK_RETURN);
  PushKey(SDLK_z, KMOD_LCTRL);
  PushText(u8"9");
  PushKey(SDLK_DOWN);
  PushText(u8"図ｱa");
  PushKey(SDLK_a);  // its character arrives as text input, not as a key
  PushKey(SDLK_F9);
  fe->Idle();
  std::vector<std::string> keys = TakeKeys();
  std::vector<std::string> expected = {key::kEnter, key::kCtrlZ, "9", key::kDown,
                                       "図",        "\xB1",      "a", key::kF9};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Hex(keys[i]), Hex(expected[i])) << i;
}

TEST_F(SdlWindow, ClicksFeedThePressCountersInFramePixels) {
  auto fe = Open(2);
  machine_.pointer.Reset();
  PushClick(SDL_BUTTON_LEFT, 21, 35);
  PushClick(SDL_BUTTON_MIDDLE, 500, 500);
  PushClick(SDL_BUTTON_RIGHT, 0, 0);
  PushClick(SDL_BUTTON_RIGHT, 0, 0);
  fe->Idle();
  int x = -1, y = -1;
  EXPECT_EQ(machine_.pointer.TakeLeftPresses(x, y), 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 17);
  EXPECT_EQ(machine_.pointer.TakeRightPresses(), 2);

  // Within the range the program set.
  machine_.pointer.SetHorizontalRange(100, 200);
  PushClick(SDL_BUTTON_LEFT, 1279, 799);
  PushClick(SDL_BUTTON_LEFT, 801, 401);
  fe->Idle();
  EXPECT_EQ(machine_.pointer.TakeLeftPresses(x, y), 2);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 200);
}

TEST_F(SdlWindow, WithoutAMouseClicksAreNotCounted) {
  machine_.pointer.SetPresent(false);
  auto fe = Open();
  PushClick(SDL_BUTTON_LEFT, 10, 10);
  PushClick(SDL_BUTTON_RIGHT, 10, 10);
  fe->Idle();
  EXPECT_FALSE(machine_.pointer.HasPresses());
}

TEST_F(SdlWindow, ClosingTheWindowEndsTheProgram) {
  auto fe = Open();
  for (bool fromIdle : {false, true}) {
    SCOPED_TRACE(fromIdle ? "Idle" : "Pump");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Delay(kFrameIntervalMs + 1);  // a poll looks at events once a frame is due
    try {
      if (fromIdle) {
        fe->Idle();
      } else {
        for (int i = 0; i < 100000; ++i) fe->Pump();
      }
      FAIL() << "the program did not end";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exitCode, kExitNormal);
    }
  }
}

TEST_F(SdlWindow, PointerCursorFollowsTheProgram) {
  auto fe = Open();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);  // hidden until the program shows it
  fe->PointerVisibilityChanged(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  fe->PointerVisibilityChanged(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

// The window shows the composed frame scaled by whole pixels.
TEST_F(SdlWindow, PresentsTheFrameScaled) {
  auto fe = Open(2);
  machine_.text.SetColour(12);
  machine_.text.MoveCursor(3, 10);
  machine_.text.Write("ＭＩＺＡＲＯ 1.04");
  machine_.plane.Line(0, 399, 639, 0, 6, -1);
  SDL_Delay(kFrameIntervalMs + 1);
  PushNothing();
  fe->Idle();

  std::vector<uint32_t> expected;
  ComposeFrame(machine_.text, machine_.plane, *font_, true, expected);
  EXPECT_EQ(fe->LastFrame(), expected);
  std::vector<uint32_t> shown(1280 * 800);
  ASSERT_EQ(
      SDL_RenderReadPixels(fe->Renderer(), nullptr, SDL_PIXELFORMAT_RGB888, shown.data(), 1280 * 4),
      0)
      << SDL_GetError();
  size_t differ = 0;
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1280; ++x) {
      if ((shown[y * 1280 + x] & 0xFFFFFF) != expected[(y / 2) * 640 + x / 2]) ++differ;
    }
  }
  EXPECT_EQ(differ, 0u);
}

TEST_F(SdlWindow, PresentsOnlyWhenTheScreenChangedAndAFrameIsDue) {
  auto fe = Open();
  EXPECT_EQ(fe->FramesPresented(), 1u);  // the first frame at once
  PushNothing();
  fe->Idle();  // the window's own events (shown, exposed) draw it again
  const uint64_t atStart = fe->FramesPresented();

  // Nothing changed: waits present nothing.
  for (int i = 0; i < 3; ++i) {
    PushNothing();
    fe->Idle();
  }
  EXPECT_EQ(fe->FramesPresented(), atStart);

  // A burst of writes and polls within one frame interval is one frame at most.
  SDL_Delay(kFrameIntervalMs + 1);
  const uint32_t start = SDL_GetTicks();
  uint64_t frames = fe->FramesPresented();
  for (int i = 0; i < 5000; ++i) {
    machine_.text.Write("x");
    fe->Pump();
  }
  if (SDL_GetTicks() - start < kFrameIntervalMs) {
    EXPECT_LE(fe->FramesPresented(), frames + 1);
  }

  // The change shows at the next wait once a frame is due.
  SDL_Delay(kFrameIntervalMs + 1);
  frames = fe->FramesPresented();
  PushNothing();
  fe->Idle();
  EXPECT_EQ(fe->FramesPresented(), frames + 1);
  std::vector<uint32_t> expected;
  ComposeFrame(machine_.text, machine_.plane, *font_, true, expected);
  EXPECT_EQ(fe->LastFrame(), expected);
}

TEST_F(SdlWindow, WaitSleepsUntilInputArrives) {
  auto fe = Open();
  PushNothing();
  fe->Idle();  // events that are waiting end a wait before it starts
  // Nothing on the screen changes and no event comes: the wait sleeps for a while.
  const uint32_t start = SDL_GetTicks();
  fe->Idle();
  EXPECT_GE(SDL_GetTicks() - start, 100u);
  // A key ends the wait at once.
  PushKey(SDLK_ESCAPE);
  fe->Idle();
  EXPECT_EQ(machine_.keyboard.Read(), key::kEsc);
}

}  // namespace
}  // namespace mz
#endif  // MIZARO_HAVE_SDL
