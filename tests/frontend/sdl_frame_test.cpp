// The window's picture without a window: the hex font reader and the composition of the
// plane and the text layer into the 640 x 400 frame.
#ifdef MIZARO_HAVE_SDL
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/frontend/sdl/frame.hpp"
#include "platform/frontend/sdl/glyph_font.hpp"
#include "platform/screen.hpp"
#include "tests/frontend/sdl_golden.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;

// A font whose glyphs show only in their first two rows, so a few lines of art show a cell.
// 'A' and 'B' are 8 wide; U+FF2D (full-width M) is 16 wide; U+2500 (box drawing) is 8 wide
// although it is double-byte in Shift JIS; U+FFFD marks what the font lacks.
std::string TinyFontHex() {
  const std::string z(64, '0');
  const std::string lines[] = {
      "0041:F081" + z.substr(0, 28),
      "0042:FF" + z.substr(0, 30),
      "0020:" + z.substr(0, 32),
      "FF2D:FF008001" + z.substr(0, 57),  // 65 digits: no glyph
      "FF2D:FF008001" + z.substr(0, 56) + "\r",
      "2500:F081" + z.substr(0, 28),
      "FFFD:AA" + z.substr(0, 30),
      "0100:" + std::string(32, 'F'),   // not in the Shift JIS repertoire
      "1D400:" + std::string(32, 'F'),  // beyond the Basic Multilingual Plane
      "0043:F0G1" + z.substr(0, 28),    // not hex
      "garbage",
  };
  std::string hex;
  for (const std::string& line : lines) hex += line + "\n";
  return hex + "0044:F0";  // too short, and no line end
}

const GlyphFont& TinyFont() {
  static const GlyphFont font = GlyphFont::Parse(TinyFontHex());
  return font;
}

// Pixels as letters: k black, b blue, r red, m magenta, g green, c cyan, y yellow, w white.
std::string Art(const std::vector<uint32_t>& frame, int x0, int y0, int width, int height) {
  std::string art;
  for (int y = y0; y < y0 + height; ++y) {
    for (int x = x0; x < x0 + width; ++x) {
      const uint32_t rgb = frame[y * kFrameWidth + x];
      char c = '?';
      for (int i = 0; i < 8; ++i) {
        if (kPlanePalette[i] == rgb) c = "kbrmgcyw"[i];
      }
      art += c;
    }
    art += '\n';
  }
  return art;
}

TEST(GlyphFont, ParsesWidthsAndSkipsWhatTheScreenCannotHold) {
  const GlyphFont& font = TinyFont();
  EXPECT_EQ(font.Count(), 6u);  // A B space FF2D 2500 FFFD
  ASSERT_NE(font.Find(U'A'), nullptr);
  EXPECT_EQ(font.Find(U'A')->width, 8);
  EXPECT_EQ(font.Find(U'A')->rows[0], 0xF000);
  EXPECT_EQ(font.Find(U'A')->rows[1], 0x8100);
  ASSERT_NE(font.Find(0xFF2D), nullptr);  // the well-formed line after the long one
  EXPECT_EQ(font.Find(0xFF2D)->width, 16);
  EXPECT_EQ(font.Find(0xFF2D)->rows[1], 0x8001);
  EXPECT_EQ(font.Find(0x0100), nullptr);
  EXPECT_EQ(font.Find(0x1D400), nullptr);
  EXPECT_EQ(font.Find(U'C'), nullptr);
}

TEST(GlyphFont, MissingFileNamesItAndThePackage) {
  try {
    GlyphFont::Load("/nonexistent/unifont_jp.hex");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/unifont_jp.hex"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("unifont"), std::string::npos);
  }
}

TEST(GlyphFont, JapaneseUnifontCoversTheRepertoire) {
  const GlyphFont font = GlyphFont::Load(kUnifontJapanesePath);
  EXPECT_GT(font.Count(), 7000u);
  struct {
    char32_t cp;
    int width;
  } const kCases[] = {{U'\\', 8}, {0xFF71, 8}, {0xFF2D, 16}, {0x56F3, 16}, {0x2500, 8}};
  for (const auto& c : kCases) {
    const Glyph* g = font.Find(c.cp);
    ASSERT_NE(g, nullptr) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_EQ(g->width, c.width) << std::hex << static_cast<uint32_t>(c.cp);
  }
}

struct CellCase {
  const char* name;
  int textColour;
  const char* text;  // written at row 1, column 2
  int planeColour;   // a horizontal line over rows 0-2 of the first three cells, -1 none
  bool blinkOn;
  const char* art;  // columns 1-3, pixel rows 0-2
};

// Columns 1 and 3 frame the written cell(s); the first two pixel rows of each glyph are set.
const CellCase kCellCases[] = {
    {"plain glyph on black", 7, "A", -1, true,
     "kkkkkkkkwwwwkkkkkkkkkkkk\n"
     "kkkkkkkkwkkkkkkwkkkkkkkk\n"
     "kkkkkkkkkkkkkkkkkkkkkkkk\n"},
    {"text numbering differs from the plane's", 2, "A", 2, true,
     "rrrrrrrrggggrrrrrrrrrrrr\n"
     "rrrrrrrrgrrrrrrgrrrrrrrr\n"
     "rrrrrrrrrrrrrrrrrrrrrrrr\n"},
    {"reverse video: a block with the plane through the strokes", 12, "A", 1, true,
     "bbbbbbbbbbbbrrrrbbbbbbbb\n"
     "bbbbbbbbbrrrrrrbbbbbbbbb\n"
     "bbbbbbbbrrrrrrrrbbbbbbbb\n"},
    {"a blank lets the plane through", 7, " ", 6, true,
     "yyyyyyyyyyyyyyyyyyyyyyyy\n"
     "yyyyyyyyyyyyyyyyyyyyyyyy\n"
     "yyyyyyyyyyyyyyyyyyyyyyyy\n"},
    {"a reverse blank is a solid block", 15, " ", -1, true,
     "kkkkkkkkwwwwwwwwkkkkkkkk\n"
     "kkkkkkkkwwwwwwwwkkkkkkkk\n"
     "kkkkkkkkwwwwwwwwkkkkkkkk\n"},
    {"colour 0 is black", 0, "B", 7, true,
     "wwwwwwwwkkkkkkkkwwwwwwww\n"
     "wwwwwwwwwwwwwwwwwwwwwwww\n"
     "wwwwwwwwwwwwwwwwwwwwwwww\n"},
    {"blinking, shown phase", 21, "A", -1, true,
     "kkkkkkkkmmmmkkkkkkkkkkkk\n"
     "kkkkkkkkmkkkkkkmkkkkkkkk\n"
     "kkkkkkkkkkkkkkkkkkkkkkkk\n"},
    {"blinking reverse, hidden phase", 29, "A", 5, false,
     "cccccccccccccccccccccccc\n"
     "cccccccccccccccccccccccc\n"
     "cccccccccccccccccccccccc\n"},
    {"double-byte over two cells", 6, "Ｍ", -1, true,
     "kkkkkkkkyyyyyyyykkkkkkkk\n"
     "kkkkkkkkykkkkkkkkkkkkkky\n"
     "kkkkkkkkkkkkkkkkkkkkkkkk\n"},
    {"an 8-pixel double-byte glyph is stretched", 3, "─", -1, true,
     "kkkkkkkkcccccccckkkkkkkk\n"
     "kkkkkkkkcckkkkkkkkkkkkcc\n"
     "kkkkkkkkkkkkkkkkkkkkkkkk\n"},
    {"a character the font lacks", 7, "C", -1, true,
     "kkkkkkkkwkwkwkwkkkkkkkkk\n"
     "kkkkkkkkkkkkkkkkkkkkkkkk\n"
     "kkkkkkkkkkkkkkkkkkkkkkkk\n"},
};

TEST(ComposeFrame, CellsOverThePlane) {
  for (const auto& c : kCellCases) {
    SCOPED_TRACE(c.name);
    TextScreen text;
    GraphicsPlane plane;
    if (c.planeColour >= 0) {
      for (int y = 0; y < 3; ++y) plane.Line(0, y, 23, y, c.planeColour, -1);
    }
    text.SetColour(c.textColour);
    text.MoveCursor(1, 2);
    text.Write(c.text);
    std::vector<uint32_t> frame;
    const FrameInfo info = ComposeFrame(text, plane, TinyFont(), c.blinkOn, frame);
    EXPECT_EQ(Art(frame, 0, 0, 24, 3), c.art);
    EXPECT_EQ(info.hasBlink, (c.textColour & 16) != 0);
  }
}

TEST(ComposeFrame, OrphanHalvesAndControlBytesAreBlank) {
  TextScreen text;
  GraphicsPlane plane;
  text.SetColour(15);
  text.MoveCursor(1, 1);
  text.Write("ＭＭ");
  text.MoveCursor(1, 2);
  text.Write("\x01");  // overwrites the trail of the first and blanks its lead
  text.MoveCursor(1, 80);
  text.Write("\x82");  // a lone lead byte at the end of a text
  std::vector<uint32_t> frame;
  ComposeFrame(text, plane, TinyFont(), true, frame);
  EXPECT_EQ(Art(frame, 0, 0, 32, 2),
            "kkkkkkkkwwwwwwwwkkkkkkkkwwwwwwww\n"
            "kkkkkkkkwwwwwwwwkwwwwwwwwwwwwwwk\n");
  EXPECT_EQ(Art(frame, 632, 0, 8, 2), "wwwwwwww\nwwwwwwww\n");  // a reverse blank
}

// --- The whole frame with the real font, against a golden picture --------------------------

// A screen like the start-up one: a banner with full-width letters, menu rows, a highlighted
// row, box drawing and half-width kana, a blinking word, and a drawing on the plane.
void DrawSampleScreen(TextScreen& text, GraphicsPlane& plane) {
  plane.SetWindow(1, 1, 639, 399, true);
  plane.Circle(320, 300, 80, 4);
  plane.Line(20, 200, 620, 380, 2, 0xF0F0);
  plane.Paint(320, 300, 1, 4);
  text.SetColour(1);
  text.MoveCursor(1, 9);
  text.Write("**************************************************************");
  text.SetColour(5);
  text.MoveCursor(2, 28);
  text.Write("ＭＩＺＡＲＯ Ver1.04");
  text.SetColour(12);
  text.MoveCursor(4, 28);
  text.Write("1.  図面のハードコピー");
  text.SetColour(7);
  text.MoveCursor(6, 28);
  text.Write("9.  終      了  C:\\DXF\\ ｶﾅ");
  text.SetColour(3);
  text.MoveCursor(8, 20);
  text.Write("┌──┐ ■○× ←→↑↓");
  text.SetColour(22);
  text.MoveCursor(19, 36);
  text.Write("BLINK");
  text.SetColour(15);
  text.MoveCursor(25, 1);
  text.Write(" ESC:中止 ");
}

TEST(ComposeFrame, SampleScreenMatchesGolden) {
  const GlyphFont font = GlyphFont::Load(kUnifontJapanesePath);
  TextScreen text;
  GraphicsPlane plane;
  DrawSampleScreen(text, plane);
  std::vector<uint32_t> frame;
  ComposeFrame(text, plane, font, true, frame);
  test::ExpectGoldenFrame(frame, "sdl_sample_screen");
  ComposeFrame(text, plane, font, false, frame);
  test::ExpectGoldenFrame(frame, "sdl_sample_screen_blink_off");
}

}  // namespace
}  // namespace mz
#endif  // MIZARO_HAVE_SDL
