// The group reader: code normalisation, the reading of whole fixture files group by group,
// the end of the input, SkipToValue and DrawingPath.
#include "dxf/reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.hpp"
#include "platform/errors.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Hex;

TEST(NormaliseCode, RightAlignsInThreePlacesKeepsFourCutsLongerToTheLastThree) {
  struct {
    std::string line;
    std::string expected;
  } kCases[] = {
      {"0", "  0"},
      {" 0", "  0"},
      {"  0", "  0"},
      {"0 ", "  0"},
      {"  0  ", "  0"},
      {"8", "  8"},
      {"10", " 10"},
      {" 10 ", " 10"},
      {"  10", " 10"},
      {"999", "999"},
      {"1000", "1000"},
      {" 1000 ", "1000"},
      {"10000", "000"},
      {"123456", "456"},
      {"", "   "},
      {"   ", "   "},
      {"\x81\x40"
       "0",
       "  0"},
      {"0\x81\x40", "  0"},
      {"\t0", " \t0"},
      {"abcd", "abcd"},
      {"1 0", "1 0"},
  };
  for (const auto& c : kCases) {
    std::string code = c.line;
    NormaliseCode(code);
    EXPECT_EQ(code, c.expected) << "line \"" << Hex(c.line) << "\"";
  }
}

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { dos.MapDrive('D', test::TestDataPath("dxf")); }

  // Every group of the file as "[code][value]" lines, and "END" once the input is at its end.
  std::string Transcript(std::string_view path) {
    DrawingInput input(dos, path);
    GroupPair group;
    std::string out;
    while (!input.AtEnd()) {
      ReadGroupPair(input, group);
      out += "[" + group.code + "][" + group.value + "]\n";
    }
    return out + "END";
  }

  Dos dos;
};

TEST_F(ReaderTest, ReadsWholeFilesGroupByGroup) {
  struct {
    const char* file;
    const char* expected;
  } kCases[] = {
      // Blanks around codes and values, a tab that stays, a four- and a five-digit code, an
      // empty code line, and a value ending in "@" after a character whose second byte is 81h.
      {"D:\\CRLF.DXF",
       "[  0][SECTION]\n[  2][ENTITIES]\n[  0][LINE]\n[  8][LAYER]\n[ 10][\t1.0]\n"
       "[1000][xdata]\n[000][]\n[   ][\x88\x81@]\n[  0][EOF]\nEND"},
      // A lone LF ends a line, a lone CR does not.
      {"D:\\LONELF.DXF",
       "[  0][SECTION]\n[  2][HEADER]\n[  9][$ACADVER\r]\n[SEC][0]\n[EOF][]\nEND"},
      // Ctrl-Z ends the file: nothing after it is read.
      {"D:\\CTRLZ.DXF", "[  0][LINE]\n[ 10][1.5]\n[  0][EOF]\nEND"},
      {"D:\\CTRLZMID.DXF", "[  0][LI]\nEND"},
      // An odd number of lines: the last code line as it stands, an empty value.
      {"D:\\ODDLINES.DXF", "[  0][SECTION]\n[ 0 ][]\nEND"},
      {"D:\\ODDNOEND.DXF", "[  0][SECTION]\n[ 0 ][]\nEND"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Transcript(c.file), c.expected) << c.file;
  }
}

TEST_F(ReaderTest, AReadWhenNothingIsLeftIsInputPastEnd) {
  {
    DrawingInput input(dos, "D:\\EMPTY.DXF");
    EXPECT_TRUE(AtEndOfInput(input));
    GroupPair group;
    try {
      ReadGroupPair(input, group);
      ADD_FAILURE() << "no error";
    } catch (const ProgramError& e) {
      EXPECT_EQ(e.number, 62);
    }
  }
  DrawingInput input(dos, "D:\\CTRLZ.DXF");
  GroupPair group;
  for (int i = 0; i < 3; ++i) ReadGroupPair(input, group);
  ASSERT_TRUE(AtEndOfInput(input));
  std::string line;
  try {
    input.ReadLine(line);
    ADD_FAILURE() << "no error";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number, 62);
  }
}

TEST_F(ReaderTest, TheInputIsClosedWhenItGoesOutOfScope) {
  // More openings than DOS has handles: each one must have been closed.
  for (int i = 0; i < 40; ++i) {
    DrawingInput input(dos, "D:\\CRLF.DXF");
    GroupPair group;
    ReadGroupPair(input, group);
  }
  DrawingInput input(dos, "D:\\CRLF.DXF");
  input.Close();
  input.Close();
  EXPECT_TRUE(input.AtEnd());
}

TEST_F(ReaderTest, AMissingFileIsNotFound) {
  try {
    DrawingInput input(dos, "D:\\NOSUCH.DXF");
    ADD_FAILURE() << "no error";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number, 53);
  }
}

TEST_F(ReaderTest, SkipToValueStopsAtTheKeywordOrTheEnd) {
  DrawingInput input(dos, "D:\\CRLF.DXF");
  GroupPair group;
  SkipToValue(input, group, "LINE");
  EXPECT_EQ(group.code, "  0");
  EXPECT_EQ(group.value, "LINE");
  ReadGroupPair(input, group);
  EXPECT_EQ(group.value, "LAYER");
  SkipToValue(input, group, "ENDSEC");
  EXPECT_EQ(group.value, "EOF");
  EXPECT_TRUE(AtEndOfInput(input));
}

TEST(DrawingPath, JoinsWithoutAddingASeparator) {
  EXPECT_EQ(DrawingPath("C:\\DXF\\", "PLAN", "DXF"), "C:\\DXF\\PLAN.DXF");
  EXPECT_EQ(DrawingPath("C:\\DXF", "PLAN", "DXF"), "C:\\DXFPLAN.DXF");
  EXPECT_EQ(DrawingPath("", "図面", "DXF"), "図面.DXF");
}

}  // namespace
}  // namespace mz
