// Texts laid out as boxes: alignment of TEXT, attachment and lines of MTEXT, the characters
// that formatting codes leave.
#include <gtest/gtest.h>

#include <string>

#include "entity/text_record.hpp"
#include "tests/entity/entity_rig.hpp"

namespace mz {
namespace {

using test::Number;
using test::Point;

// Each line: its characters, the corners of its box (lower left, upper left, upper right,
// lower right).
std::string Describe(const TextLayout& layout) {
  std::string out;
  for (const TextLine& l : layout.lines) {
    // Along and up are directions of the line itself, not fixed axes, so the corners follow its
    // rotation: in the upward fit case a width of 10 gives the base (0,10) and a height of 2 gives
    // the up vector (-2,0).
    const Vec2 base = l.along * l.width, up = l.up * l.height;
    out += "'" + std::string(l.characters) + "' " + Point(l.origin) + " " + Point(l.origin + up) +
           " " + Point(l.origin + up + base) + " " + Point(l.origin + base) + "\n";
  }
  return out;
}

// Sets three fields and leaves the rest at their defaults, on which the expected boxes rest: a
// character is then as wide as the height, so ABC at height 2 is 6 wide.
TextRecord Text(std::string_view text, Vec2 insert, double height) {
  TextRecord t;
  t.text = text;
  t.insert = insert;
  t.height = height;
  return t;
}

TEST(LayOutText, TextAlignments) {
  // Takes the record by value, so a change lands on a copy and abc stays the same for the cases
  // after it.
  const auto with = [](TextRecord t, auto change) {
    change(t);
    return t;
  };
  const TextRecord abc = Text("ABC", {1, 2}, 2);
  const struct {
    const char* name;
    TextRecord text;
    const char* boxes;
  } kCases[] = {
      {"left on the base line", abc,
       "'ABC' (1.000,2.000) (1.000,4.000) (7.000,4.000) (7.000,2.000)\n"},
      {"centred on the second point",
       with(abc,
            [](TextRecord& t) {
              // The width of 6 lies half on each side of x = 10, from 7 to 13; the insertion point
              // (1,2) plays no part.
              t.horizontal = 1, t.align = {10, 0}, t.hasAlign = true;
            }),
       "'ABC' (7.000,0.000) (7.000,2.000) (13.000,2.000) (13.000,0.000)\n"},
      {"right and top",
       with(abc,
            [](TextRecord& t) {
              // The right end and the top edge meet (10,10), so the lower left corner is at 10 - 6
              // = 4 and 10 - 2 = 8.
              t.horizontal = 2, t.vertical = 3, t.align = {10, 10}, t.hasAlign = true;
            }),
       "'ABC' (4.000,8.000) (4.000,10.000) (10.000,10.000) (10.000,8.000)\n"},
      {"middle", with(abc, [](TextRecord& t) { t.horizontal = 4, t.hasAlign = true; }),
       "'ABC' (-3.000,-1.000) (-3.000,1.000) (3.000,1.000) (3.000,-1.000)\n"},
      {"aligned between the points: the height follows the width",
       with(Text("AB", {0, 0}, 2),
            [](TextRecord& t) {
              // Two characters have to fill a distance of 10, so each is 5 wide and the height
              // grows from 2 to 5.
              t.horizontal = 3, t.align = {10, 0}, t.hasAlign = true;
            }),
       "'AB' (0.000,0.000) (0.000,5.000) (10.000,5.000) (10.000,0.000)\n"},
      {"fit between the points, upward",
       with(Text("AB", {0, 0}, 2),
            [](TextRecord& t) {
              // Here the height stays 2 and only the width is stretched, from 4 to 10.
              t.horizontal = 5, t.align = {0, 10}, t.hasAlign = true;
            }),
       "'AB' (0.000,0.000) (-2.000,0.000) (-2.000,10.000) (0.000,10.000)\n"},
      {"a second point without alignment is not used",
       with(abc,
            [](TextRecord& t) {
              t.align = {50, 50}, t.hasAlign = true;
            }),
       "'ABC' (1.000,2.000) (1.000,4.000) (7.000,4.000) (7.000,2.000)\n"},
      {"width factor and rotation",
       with(Text("ABCD", {0, 0}, 2), [](TextRecord& t) { t.widthFactor = 0.5, t.rotation = 90; }),
       "'ABCD' (0.000,0.000) (-2.000,0.000) (-2.000,4.000) (0.000,4.000)\n"},
      {"backward", with(Text("AB", {0, 0}, 1), [](TextRecord& t) { t.generation = 2; }),
       "'AB' (0.000,0.000) (0.000,1.000) (-2.000,1.000) (-2.000,0.000)\n"},
      {"special characters count once, toggles not at all", Text("%%c50%%u%%%", {0, 0}, 1),
       "'?50%' (0.000,0.000) (0.000,1.000) (4.000,1.000) (4.000,0.000)\n"},
      {"double-byte characters count once", Text("\x93\xfa\x96\x7b", {0, 0}, 1),
       "'\x93\xfa\x96\x7b' (0.000,0.000) (0.000,1.000) (2.000,1.000) (2.000,0.000)\n"},
      {"no characters, no box", Text("", {0, 0}, 1), ""},
      {"no height, no box", Text("A", {0, 0}, 0), ""},
  };
  // One layout serves all the cases, so LayOutText has to drop the lines of the call before;
  // otherwise the two empty cases at the end of the table would show an earlier box.
  TextLayout layout;
  for (const auto& c : kCases) {
    LayOutText(c.text, 0.0, layout);
    EXPECT_EQ(Describe(layout), c.boxes) << c.name;
  }
  LayOutText(Text("A", {0, 0}, 0), 2.5, layout);  // height 0: the drawing's default
  EXPECT_EQ(Describe(layout), "'A' (0.000,0.000) (0.000,2.500) (2.500,2.500) (2.500,0.000)\n");
}

// The anchor is (0,10) and the height 1. Attached at the top, the first base line is at 9 and the
// next at 9 - 5/3 = 7.333; attached at the bottom, the last base line is at 10 and the one before
// it at 11.667. The \H2x code vanishes without an effect on the box, which stays 1 high.
TEST(LayOutText, MTextLinesAndCodes) {
  const auto mtext = [](std::string_view text, int attachment, double boxWidth = 0) {
    TextRecord t = Text(text, {0, 10}, 1);
    t.kind = TextKind::kMText;
    t.attachment = attachment;
    // Zero sets no limit. With 5, "one two" would need 7 and is broken, the blank at the break
    // being dropped, while "three" needs exactly 5 and fits.
    t.boxWidth = boxWidth;
    return t;
  };
  const struct {
    const char* name;
    TextRecord text;
    const char* boxes;
  } kCases[] = {
      {"paragraphs, top left: lines 5/3 of the height apart", mtext("Line1\\PLine two", 1),
       "'Line1' (0.000,9.000) (0.000,10.000) (5.000,10.000) (5.000,9.000)\n"
       "'Line two' (0.000,7.333) (0.000,8.333) (8.000,8.333) (8.000,7.333)\n"},
      {"middle centre", mtext("ABCD", 5),
       "'ABCD' (-2.000,9.500) (-2.000,10.500) (2.000,10.500) (2.000,9.500)\n"},
      {"bottom right, each line to the right", mtext("AB\\PABCD", 9),
       "'AB' (-2.000,11.667) (-2.000,12.667) (0.000,12.667) (0.000,11.667)\n"
       "'ABCD' (-4.000,10.000) (-4.000,11.000) (0.000,11.000) (0.000,10.000)\n"},
      {"formatting codes leave their characters", mtext("{\\fArial|b0;\\H2x;AB}\\~C\\\\D", 7),
       "'AB C\\D' (0.000,10.000) (0.000,11.000) (6.000,11.000) (6.000,10.000)\n"},
      {"a stacked fraction as wide as its wider part", mtext("1\\S3/45;", 7),
       "'145' (0.000,10.000) (0.000,11.000) (3.000,11.000) (3.000,10.000)\n"},
      {"an empty paragraph keeps its line", mtext("A\\P\\PB", 1),
       "'A' (0.000,9.000) (0.000,10.000) (1.000,10.000) (1.000,9.000)\n"
       "'B' (0.000,5.667) (0.000,6.667) (1.000,6.667) (1.000,5.667)\n"},
      {"broken at blanks to the box width", mtext("one two three", 1, 5),
       "'one' (0.000,9.000) (0.000,10.000) (3.000,10.000) (3.000,9.000)\n"
       "'two' (0.000,7.333) (0.000,8.333) (3.000,8.333) (3.000,7.333)\n"
       "'three' (0.000,5.667) (0.000,6.667) (5.000,6.667) (5.000,5.667)\n"},
      {"and between double-byte characters", mtext("\x93\xfa\x96\x7b\x8c\xea", 1, 2),
       "'\x93\xfa\x96\x7b' (0.000,9.000) (0.000,10.000) (2.000,10.000) (2.000,9.000)\n"
       "'\x8c\xea' (0.000,7.333) (0.000,8.333) (1.000,8.333) (1.000,7.333)\n"},
  };
  TextLayout layout;
  for (const auto& c : kCases) {
    LayOutText(c.text, 0.0, layout);
    // With both sides converted, a mismatch prints as UTF-8 instead of raw Shift JIS bytes.
    EXPECT_EQ(test::ToUtf8(Describe(layout)), test::ToUtf8(c.boxes)) << c.name;
  }
}

}  // namespace
}  // namespace mz
