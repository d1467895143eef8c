/*
 * Checks how the bytes of a drawing's text become TextItems: characters, paragraph breaks, the
 * lines in force over them and how each character is sized. Table rows go through DecodeText or
 * DecodeMText, and Describe flattens the items into one UTF-8 string, so that a row holds its
 * input next to its expected result. The shared rows run through both decoders, and further tables
 * cover what sets the two apart. Describe leaves sizing out, so the last two tests spell it as a
 * letter for each item.
 */
#include "glyphs/text_codes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis_unicode.hpp"
#include "tests/support/support.hpp"

namespace mz::glyphs {
namespace {

// C++20 does not convert char8_t strings to std::string, so the bytes are copied one by one
// through the iterators.
std::string FromU8(std::u8string_view s) { return {s.begin(), s.end()}; }

// The items as UTF-8: "¶" a paragraph break, "�" no character, "<uok>" where the lines in
// force change (u underline, o overline, k strike-through; "<>" none).
std::string Describe(const std::vector<TextItem>& items) {
  std::string out;
  uint8_t lines = 0;
  for (const TextItem& item : items) {
    // A marker comes only before an item whose lines differ from the last, so a code with nothing
    // after it leaves no trace: the final %%o of "a%%ub%%oc%%ud%%o" does not show.
    if (item.lines != lines) {
      out += '<';
      if (item.lines & kUnderline) out += 'u';
      if (item.lines & kOverline) out += 'o';
      if (item.lines & kStrikeThrough) out += 'k';
      out += '>';
      lines = item.lines;
    }
    if (item.kind == TextItem::Kind::kParagraphBreak) {
      out += FromU8(u8"¶");
    } else if (item.codePoint == kNoCharacter) {
      out += FromU8(u8"�");
    } else {
      AppendUtf8(out, item.codePoint);
    }
  }
  return out;
}

std::string DecodedText(std::string_view s) {
  std::vector<TextItem> items;
  DecodeText(s, items);
  return Describe(items);
}

std::string DecodedMText(std::string_view s) {
  std::vector<TextItem> items;
  DecodeMText(s, items);
  return Describe(items);
}

struct Case {
  const char* in;  // Shift JIS (the sources are compiled to it)
  const char8_t* out;
};

// What both kinds of text share. "表" ends in the byte 5Ch, the backslash: it must not start
// a code.
const Case kShared[] = {
    {"A日本ｶﾅ1", u8"A日本ｶﾅ1"},
    {"表\\U+0041", u8"表A"},
    {"%%c50 %%C %%d %%D %%p %%P", u8"⌀50 ⌀ ° ° ± ±"},
    {"100%%%", u8"100%"},
    {"%%065%%177%%032x", u8"Aｱ x"},
    {"%%999%%160", u8"��"},
    // The old codes of the degree, plus-minus and diameter signs.
    {"%%12730%%128%%1291", u8"°30±⌀1"},
    {"%%12", u8"%%12"},
    {"%%z%%", u8"%%z%%"},
    {"a%%ub%%oc%%ud%%o", u8"a<u>b<uo>c<o>d"},
    {"\\U+65E5\\U+00e9\\U+12", u8"日é\\U+12"},
    {"\\M+193FA\\M+10041\\M+2B0A1", u8"日A�"},
    {"A\x85\x40"
     "B\x80\xA0\xFD"
     "C\x88",
     u8"A�B���C�"},
    {"\x01x", u8"�x"},
};

TEST(DecodeText, CharactersAndPercentCodes) {
  for (const Case& c : kShared) EXPECT_EQ(DecodedText(c.in), FromU8(c.out)) << test::ToUtf8(c.in);
  // None of the shared rows holds a brace, a caret or an MTEXT formatting code, so MTEXT decoding
  // must give the same.
  for (const Case& c : kShared) {
    EXPECT_EQ(DecodedMText(c.in), FromU8(c.out)) << test::ToUtf8(c.in);
  }
}

TEST(DecodeText, MTextCodesStandForThemselves) {
  const Case kCases[] = {
      {"a\\Pb{c}\\~", u8"a\\Pb{c}\\~"},
      {"^Jx\\H2;", u8"^Jx\\H2;"},
      {"表\\P", u8"表\\P"},
  };
  for (const Case& c : kCases) EXPECT_EQ(DecodedText(c.in), FromU8(c.out)) << test::ToUtf8(c.in);
}

TEST(DecodeMText, InlineCodes) {
  const Case kCases[] = {
      {"a\\Pb\\Nc\\Xd", u8"a¶b¶c¶d"},
      {"表\\P示", u8"表¶示"},
      {"a\\~b", u8"a\u00A0b"},
      {"\\\\\\{\\}", u8"\\{}"},
      {"{ab}c", u8"abc"},
      {"\\La\\lb\\Oc\\od\\Ke\\kf", u8"<u>a<>b<o>c<>d<k>e<>f"},
      {"{\\Lab}c", u8"<u>ab<>c"},
      {"\\L{\\O{\\Ka}b}c\\l", u8"<uok>a<uo>b<u>c"},
      {"}a{b", u8"ab"},
      {"\\fArial|b1|i0|c0|p34;x\\FTXT;y", u8"xy"},
      {"\\H2.5;a\\H0.7x;b\\W0.8;c\\Q15;d\\T1.2;e", u8"abcde"},
      {"\\A1;a\\C1;b\\c255;c\\pxi-3,l3,t4;d", u8"abcd"},
      {"x\\H2.5", u8"x"},
      {"\\S1/2;+\\S3#4;\\S+0.1^-0.2;", u8"1/2+3/4 +0.1 -0.2"},
      {"\\Sa\\;b/c;d", u8"a;b/cd"},
      {"\\S1/2", u8"1/2"},
      {"\\A1;6'-10{\\H0.75x;\\S1/2;}\"", u8"6'-10 1/2\""},
      {"x\\S1/2;", u8"x1/2"},
      {"^Ja^Ib^ c^x", u8"¶a b^c^x"},
      {"\\Z\\", u8"\\Z\\"},
      {"\\U+00B0%%d", u8"°°"},
  };
  // A fraction gets a blank before it only after a digit: 10 and then \S1/2; reads "10 1/2", while
  // x gives "x1/2". Without its semicolon \H2.5 swallows the rest of the text, yet \S1/2 still
  // yields its fraction.
  for (const Case& c : kCases) {
    EXPECT_EQ(DecodedMText(c.in), FromU8(c.out)) << test::ToUtf8(c.in);
  }
}

// Groups nested beyond the limit keep the lines in force at their closing brace; the groups
// around them still restore theirs.
TEST(DecodeMText, GroupsNestBeyondTheLimitWithoutRestoring) {
  const std::string open(kMaxGroupDepth, '{'), close(kMaxGroupDepth, '}');
  // The inner group is one past the limit, so b keeps the underline; the closing braces that
  // follow then restore the counted groups, which had none.
  EXPECT_EQ(DecodedMText(open + "{\\La}b" + close + "c"), FromU8(u8"<u>ab<>c"));
  // With one brace fewer the inner group is the last that counts and restores at its own brace.
  // One closing brace is then left over and ignored.
  EXPECT_EQ(DecodedMText(open.substr(1) + "{\\La}b" + close + "c"), FromU8(u8"<u>a<>bc"));
}

TEST(DecodeText, Utf8Texts) {
  const struct {
    const char8_t* in;
    bool mtext;
    const char8_t* out;
    const char* sizing;
  } kCases[] = {
      {u8"94°∅80 日ｶ", false, u8"94°∅80 日ｶ", "CCAACCCAF"},
      {u8"表\\P示%%d", true, u8"表¶示°", "A?AA"},
      {u8"表\\P", false, u8"表\\P", "ACC"},
      {u8"a\xC3(b\xE6\x97", false, u8"a�(b��", "CCCCCC"},
      {u8"\xC0\x80\xED\xA0\x80\x01", false, u8"������", "CCCCCC"},
  };
  // In UTF-8 the character itself decides the sizing: 日 takes its own advance, half-width ｶ the em
  // square. Malformed bytes each become one missing character, so E6 97 cut short gives two.
  for (const auto& c : kCases) {
    std::string in(c.in, c.in + std::char_traits<char8_t>::length(c.in));
    std::vector<TextItem> items;
    if (c.mtext) {
      DecodeMText(in, items, TextEncoding::kUtf8);
    } else {
      DecodeText(in, items, TextEncoding::kUtf8);
    }
    EXPECT_EQ(Describe(items), FromU8(c.out)) << in;
    std::string sizing;
    for (const TextItem& item : items) {
      sizing += item.kind == TextItem::Kind::kParagraphBreak ? '?'
                : item.sizing == Sizing::kCapitals           ? 'C'
                : item.sizing == Sizing::kFrame              ? 'F'
                                                             : 'A';
    }
    EXPECT_EQ(sizing, c.sizing) << in;
  }
}

TEST(DecodeText, SizingFollowsTheSourceOfEachCharacter) {
  // C capitals, F the em square, A by the glyph's advance.
  const struct {
    const char* in;
    const char* sizing;
  } kCases[] = {
      {"Aｶ日Ａ ", "CFFFC"},
      {"%%c%%d%%p%%%%%065%%177", "AAACCF"},
      {"\\U+0041\\U+FF76\\U+65E5\\U+00B0", "CFAA"},
      {"\\M+10041\\M+100B6\\M+193FA\\M+2B0A1", "CFFF"},
      {"\x85\x40\x80", "FC"},
  };
  // The same character is sized by how it was written: 日 as Shift JIS bytes or as \M+193FA takes
  // the em square, as \U+65E5 its own advance.
  for (const auto& c : kCases) {
    std::vector<TextItem> items;
    DecodeText(c.in, items);
    std::string sizing;
    for (const TextItem& item : items) {
      sizing += item.sizing == Sizing::kCapitals ? 'C' : item.sizing == Sizing::kFrame ? 'F' : 'A';
    }
    EXPECT_EQ(sizing, c.sizing) << test::ToUtf8(c.in);
  }
}

}  // namespace
}  // namespace mz::glyphs
