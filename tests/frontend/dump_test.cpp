/*
 * Checks the dumps of the text screen and the graphics plane, the character conversion under them,
 * and the headless front end that writes them as snapshots. Text written to a TextScreen is
 * compared with a dump of one UTF-8 line per row and one of a colour digit per column; pixels
 * drawn on a GraphicsPlane go to a PNG and come back both as colour numbers and as raw RGB. The
 * last test drives a key script through Machine::Idle and holds the snapshot's files against the
 * same dump functions.
 */
#include "platform/dump.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "platform/errors.hpp"
#include "platform/exit_codes.hpp"
#include "platform/frontend/headless/headless_front_end.hpp"
#include "platform/machine.hpp"
#include "platform/sjis_unicode.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::ToUtf8;

std::string Blank(int n) { return std::string(n, ' '); }

TEST(ScreenDump, DoubleByteCharactersAndColoursOfWholeScreen) {
  TextScreen text;
  text.MoveCursor(1, 1);
  text.Write("ABC");
  text.MoveCursor(1, 79);
  text.Write("表");  // 95 5C: a trail byte that is the backslash code, in the last two columns
  text.SetColour(12);
  text.MoveCursor(2, 1);
  text.Write("ｱ\\~");  // half-width kana, backslash, tilde
  text.SetColour(31);
  text.MoveCursor(3, 40);
  text.Write("親X");
  text.SetColour(0);
  // The last cell of the screen: row 1 is still expected in its place, so a character written here
  // must not scroll the text.
  text.MoveCursor(25, 80);
  text.Write("z");

  std::string screen = "ABC" + Blank(75) + ToUtf8("表") + "\n";
  screen += ToUtf8("ｱ") + "\\~" + Blank(77) + "\n";
  screen += Blank(39) + ToUtf8("親") + "X" + Blank(38) + "\n";
  for (int row = 4; row <= 24; ++row) screen += Blank(80) + "\n";
  screen += Blank(79) + "z\n";
  EXPECT_EQ(ScreenDumpText(text), screen);

  std::string attrs = std::string(80, '7') + "\n";
  attrs += std::string(3, 'C') + std::string(77, '7') + "\n";
  // One digit per column, so the double-byte character takes two of the three V's and the X takes
  // the third.
  attrs += std::string(39, '7') + "VVV" + std::string(38, '7') + "\n";
  for (int row = 4; row <= 24; ++row) attrs += std::string(80, '7') + "\n";
  attrs += std::string(79, '7') + "0\n";
  EXPECT_EQ(AttrsDumpText(text), attrs);
}

TEST(ScreenDump, LoneHalvesAndControlBytesAreBlanks) {
  TextScreen text;
  text.MoveCursor(1, 1);
  text.Write("A\x95");  // a lead byte with nothing after it
  // The bytes 95 5C now stand side by side but came from two writes, so they must not be joined
  // into a character: the lead shows as a blank and 5C as a backslash. The literal is split
  // because B would otherwise be read as a further digit of the hex escape.
  text.Write(
      "\x5C"
      "B");
  text.MoveCursor(2, 1);
  text.Write(
      "\x85\x40"
      "C");  // a pair that is no character: one U+FFFD over two columns
  text.MoveCursor(3, 1);
  text.Write(
      "\x80\xA0\xFD"
      "D");
  EXPECT_EQ(ScreenRowUtf8(text, 1), "A \\B" + Blank(76));
  EXPECT_EQ(ScreenRowUtf8(text, 2),
            "\xEF\xBF\xBD"
            "C" +
                Blank(77));
  EXPECT_EQ(ScreenRowUtf8(text, 3), "   D" + Blank(76));
}

TEST(ScreenDump, EveryColourHasItsBase32Digit) {
  TextScreen text;
  text.MoveCursor(1, 1);
  // The digits run from 0 to 9 and on from A to V, so colour 10 is A and 31 is V; the 48 columns
  // left over keep colour 7.
  for (int c = 0; c < 32; ++c) {
    text.SetColour(c);
    text.Write("x");
  }
  std::string firstRow = AttrsDumpText(text).substr(0, 81);
  EXPECT_EQ(firstRow, "0123456789ABCDEFGHIJKLMNOPQRSTUV" + std::string(48, '7') + "\n");
}

TEST(SjisUnicode, Characters) {
  struct {
    std::string sjis;
    char32_t expected;  // 0: no character
  } kCases[] = {
      {"A", U'A'},          {"\\", U'\\'},       {"~", U'~'},          {"\xA1", 0xFF61},
      {"\xDF", 0xFF9F},     {"\x80", 0},         {"\xA0", 0},          {"\xFD", 0},
      {"\x1B", 0},          {"\x95\x5C", U'表'}, {"\x81\x40", 0x3000}, {"\x81\x5F", 0xFF3C},
      {"\x82\xA0", 0x3042}, {"\x85\x40", 0},     {"\x95\x7F", 0},      {"\x87\x40", 0x2460},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(test::Hex(c.sjis));
    std::optional<char32_t> got =
        c.sjis.size() == 1
            ? SjisByteToUnicode(static_cast<uint8_t>(c.sjis[0]))
            : SjisPairToUnicode(static_cast<uint8_t>(c.sjis[0]), static_cast<uint8_t>(c.sjis[1]));
    EXPECT_EQ(got.value_or(0), c.expected);
    if (c.expected != 0) {
      std::string utf8;
      AppendUtf8(utf8, c.expected);
      EXPECT_EQ(UnicodeToSjis(c.expected).value_or("?"), c.sjis);
      size_t pos = 0;
      EXPECT_EQ(DecodeUtf8(utf8, pos).value_or(0), c.expected);
      EXPECT_EQ(pos, utf8.size());
    }
  }
  // In a plain string a pair that is no character costs only its lead byte: 85 becomes U+FFFD and
  // 40 is read again as "@". A screen row differs, giving one U+FFFD for both bytes.
  EXPECT_EQ(SjisToUtf8("a\r\n表\x85\x40"
                       "b"),
            "a\r\n" + ToUtf8("表") + "\xEF\xBF\xBD@b");
}

// Raw RGB of the written file, for checking the colours themselves.
std::vector<uint8_t> ReadRgb(const std::filesystem::path& path) {
  // libpng wants the struct zeroed and its version set before the read begins. The format is
  // chosen after the header is read and before PNG_IMAGE_SIZE, which depends on it: 640 x 400 x 3
  // = 768000 bytes. The row stride of 0 means rows without padding.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  return rgb;
}

TEST(PlaneDump, EightColoursAtFullIntensity) {
  GraphicsPlane plane;
  plane.SetWindow(0, 0, 639, 399, true);
  for (int colour = 1; colour < 8; ++colour) {
    plane.Line(0, colour * 10.0f, 639, colour * 10.0f, colour, -1);
  }
  test::TempDir dir;
  auto path = dir.path() / "plane.png";
  WritePlanePng(plane, path);

  // This comparison alone would pass if writer and reader shared a wrong palette, hence the raw
  // RGB below. There bit 0 of the colour is blue, bit 1 red and bit 2 green, so 6 is yellow,
  // FFFF00.
  EXPECT_EQ(ReadPlanePng(path), plane.Pixels());
  const uint32_t kExpected[8] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
                                 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};
  std::vector<uint8_t> rgb = ReadRgb(path);
  bool seen[8] = {};
  for (size_t i = 0; i < plane.Pixels().size(); ++i) {
    int c = plane.Pixels()[i];
    uint32_t got = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
    if (!seen[c]) {
      EXPECT_EQ(got, kExpected[c]) << "colour " << c;
      seen[c] = true;
    }
  }
  for (int c = 0; c < 8; ++c) EXPECT_TRUE(seen[c]) << "colour " << c;
}

TEST(HeadlessFrontEnd, DeliversOneGroupPerIdleSnapsOnTheWayAndEndsWithThree) {
  test::TempDir dir;
  std::string snap = (dir.path() / "menu").string();
  Machine machine;
  // The plus joins ENTER to the group of "2", so the first idle step delivers both keys; the two
  // presses are groups of their own and need a step each.
  HeadlessFrontEnd fe(machine, ParseKeyScript("2 +ENTER snap:" + snap + " lclick:30,9 rclick"));
  machine.frontEnd = &fe;

  machine.text.MoveCursor(5, 1);
  machine.text.Write("READY");
  machine.Idle();
  EXPECT_EQ(machine.keyboard.Read(), "2");
  EXPECT_EQ(machine.keyboard.Read(), "\r");
  EXPECT_TRUE(machine.keyboard.Empty());
  EXPECT_FALSE(machine.pointer.HasPresses());

  // The snapshot delivers nothing, so the same idle step goes on to the press.
  machine.Idle();
  EXPECT_EQ(test::ReadFile(snap + ".txt"), ScreenDumpText(machine.text));
  EXPECT_EQ(test::ReadFile(snap + ".attrs"), AttrsDumpText(machine.text));
  EXPECT_EQ(ReadPlanePng(snap + ".png"), machine.plane.Pixels());
  int x = 0, y = 0;
  EXPECT_EQ(machine.pointer.TakeLeftPresses(x, y), 1);
  // The press lands in the middle of the 8 x 16 cell: (30 - 1) * 8 + 4 = 236 and (9 - 1) * 16 + 8
  // = 136.
  EXPECT_EQ(x, 236);
  EXPECT_EQ(y, 136);
  EXPECT_EQ(machine.pointer.TakeRightPresses(), 0);

  machine.Idle();
  EXPECT_EQ(machine.pointer.TakeRightPresses(), 1);
  EXPECT_EQ(fe.Remaining(), 0u);
  try {
    // Using up the last group does not end the program; the idle step after it does, by throwing
    // ProgramEnd.
    machine.Idle();
    ADD_FAILURE() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, kExitScriptUsedUp);
  }
}

}  // namespace
}  // namespace mz
