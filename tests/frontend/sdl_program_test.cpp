// The window front end under the real program: the main menu as the window shows it, and the
// menu answering keys and clicks that come through SDL's events (dummy video driver).
#ifdef MIZARO_HAVE_SDL
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.hpp"
#include "platform/errors.hpp"
#include "platform/frontend/sdl/frame.hpp"
#include "platform/frontend/sdl/sdl_front_end.hpp"
#include "platform/machine.hpp"
#include "tests/frontend/sdl_golden.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

// Composes the frame at the program's first wait and ends the program there.
class FirstWaitFrame : public FrontEnd {
 public:
  FirstWaitFrame(Machine& machine, const GlyphFont& font) : machine_(machine), font_(font) {}
  void Idle() override {
    ComposeFrame(machine_.text, machine_.plane, font_, true, frame);
    throw ProgramEnd{0};
  }
  std::vector<uint32_t> frame;

 private:
  Machine& machine_;
  const GlyphFont& font_;
};

TEST(SdlProgram, MainMenuFrameMatchesGolden) {
  const GlyphFont font = GlyphFont::Load(kUnifontJapanesePath);
  Machine machine;
  FirstWaitFrame fe(machine, font);
  machine.frontEnd = &fe;
  EXPECT_THROW(RunProgram(machine), ProgramEnd);
  ASSERT_FALSE(fe.frame.empty());
  test::ExpectGoldenFrame(fe.frame, "sdl_main_menu");
}

// The window front end with a batch of SDL events pushed at each wait of the program, so that
// the program sees one action at a time; the program ends with code 3 when none is left.
class ScriptedWindow : public FrontEnd {
 public:
  explicit ScriptedWindow(SdlFrontEnd& window) : window_(window) {}
  void Pump() override { window_.Pump(); }
  void Idle() override {
    cursorAtWaits.push_back(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE);
    if (next_ == batches.size()) throw ProgramEnd{3};
    for (SDL_Event e : batches[next_++]) SDL_PushEvent(&e);
    window_.Idle();
  }
  void PointerVisibilityChanged(bool visible) override {
    window_.PointerVisibilityChanged(visible);
  }
  std::vector<std::vector<SDL_Event>> batches;
  std::vector<bool> cursorAtWaits;

 private:
  SdlFrontEnd& window_;
  size_t next_ = 0;
};

SDL_Event Text(const char* ascii) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, ascii, sizeof e.text.text - 1);
  return e;
}
SDL_Event Key(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  return e;
}
SDL_Event LeftClick(int windowX, int windowY) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = 1;
  e.button.x = windowX;
  e.button.y = windowY;
  return e;
}
SDL_Event Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

class SdlProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      GTEST_SKIP() << "SDL cannot start even on the dummy driver: " << SDL_GetError();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SdlSettings settings;
    settings.scale = 2;
    settings.softwareRenderer = true;
    window_ =
        std::make_unique<SdlFrontEnd>(machine_, GlyphFont::Load(kUnifontJapanesePath), settings);
    scripted_ = std::make_unique<ScriptedWindow>(*window_);
    machine_.frontEnd = scripted_.get();
  }
  void TearDown() override { machine_.frontEnd = nullptr; }

  // Runs the program; its exit code (0 when it returned).
  int Run() {
    try {
      RunProgram(machine_);
      return 0;
    } catch (const ProgramEnd& end) {
      return end.exitCode;
    }
  }

  Machine machine_;
  std::unique_ptr<SdlFrontEnd> window_;
  std::unique_ptr<ScriptedWindow> scripted_;
};

// "9" highlights the end item and Enter chooses it: the program returns.
TEST_F(SdlProgramWindow, EndItemByKeys) {
  scripted_->batches = {{Text("9")}, {Key(SDLK_RETURN)}};
  EXPECT_EQ(Run(), 0);
}

// The end item is on row 13 (pixel rows 192-207 of the frame, 384-415 of the window at scale
// 2), column 31 (pixels 240-247); a first click highlights it, a second chooses it. The
// pointer is shown while the menu waits.
TEST_F(SdlProgramWindow, EndItemByClicks) {
  scripted_->batches = {{LeftClick(2 * 244, 2 * 200)}, {LeftClick(2 * 244, 2 * 200)}};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(scripted_->cursorAtWaits, (std::vector<bool>{true, true}));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

// A click beside the items (column 50) is ignored; the script runs out at the next wait.
TEST_F(SdlProgramWindow, ClickBesideTheItemsIsIgnored) {
  scripted_->batches = {{LeftClick(2 * 396, 2 * 200)}, {LeftClick(2 * 396, 2 * 200)}};
  EXPECT_EQ(Run(), 3);
}

TEST_F(SdlProgramWindow, ClosingTheWindowEndsTheProgram) {
  scripted_->batches = {{Quit()}};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(scripted_->cursorAtWaits.size(), 1u);
}

}  // namespace
}  // namespace mz
#endif  // MIZARO_HAVE_SDL
