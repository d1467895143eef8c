// The group reader: code normalisation, the reading of whole fixture files group by group,
// the end of the input, SkipToValue and DrawingPath.
#include "dxf/reader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/errors.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Hex;
using test::TempDir;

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

// Drawings with every shape of line the readers meet, several buffers long so that groups lie
// across the buffer's end: codes in and out of their form, blanks, empty lines, CR LF, lone
// LF and lone CR, lines of 100 kB, and sometimes a Ctrl-Z.
std::string RandomDrawing(uint32_t seed) {
  std::mt19937 random(seed);
  // "\x81@" is the wide blank 81h 40h.
  static const char* const kPieces[] = {
      "  0",    " 10",       " 20",        "  8",   "999",   "1000",          "10",
      "0",      "  10",      " 0 ",        "",      " ",     "   ",           "\x81@0",
      "0\x81@", "\t0",       "LINE",       "-0.25", "12345", "123456.789012", "  1.5  ",
      "a\rb",   "\x88\x81@", "\x81@X\x81@"};
  static const char* const kEnds[] = {"\r\n", "\n", "\r\n", "\n", "\r\n", "\r"};
  std::string text;
  const size_t size = (Dos::kReadBufferBytes * 5) / 2 + random() % 100000;
  while (text.size() < size) {
    if (random() % 5000 == 0) {
      text.append(100000 + random() % 20, static_cast<char>('A' + random() % 26));
    } else {
      text += kPieces[random() % std::size(kPieces)];
    }
    text += kEnds[random() % std::size(kEnds)];
  }
  if (random() % 2 == 0) text.insert(text.size() - random() % 1000, "\x1a");
  if (random() % 2 == 0) text += "  0";  // a last line without its line end
  return text;
}

// Everything a reader of groups shows, group by group: code, value, position and the end, and
// the error of the read after the end.
template <typename Read>
std::vector<std::string> GroupTranscript(Dos& dos, std::string_view path, Read read) {
  DrawingInput input(dos, path);
  std::vector<std::string> out;
  try {
    for (;;) {
      const bool end = input.AtEnd();
      std::string code, value;
      read(input, code, value);
      out.push_back("[" + Hex(code.substr(0, 40)) + "][" + Hex(value.substr(0, 40)) + "] " +
                    std::to_string(code.size()) + " " + std::to_string(value.size()) + " " +
                    std::to_string(input.Position128()) + (end ? " after the end" : ""));
    }
  } catch (const ProgramError& e) {
    out.push_back("error " + std::to_string(e.number));
  }
  return out;
}

// The first difference of two transcripts, or "" when they are equal.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
    if (x != y) return "at " + std::to_string(i) + ": " + x + " | " + y;
  }
  return "";
}

TEST_F(ReaderTest, GroupViewsReadAsGroupPairs) {
  TempDir dir;
  dos.MapDrive('E', dir.path());
  std::vector<std::string> paths = {"D:\\CRLF.DXF",     "D:\\LONELF.DXF",   "D:\\CTRLZ.DXF",
                                    "D:\\CTRLZMID.DXF", "D:\\ODDLINES.DXF", "D:\\ODDNOEND.DXF",
                                    "D:\\EMPTY.DXF"};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const std::string name = "R" + std::to_string(seed) + ".DXF";
    test::WriteFile(dir.path() / name, RandomDrawing(seed));
    paths.push_back("E:\\" + name);
  }
  // A value line over the 1 MiB limit, whole in the buffer: error 14 on both ways.
  test::WriteFile(dir.path() / "LONG.DXF",
                  "  0\r\nLINE\r\n  1\r\n" + std::string(Dos::kMaxLineBytes + 1, 'x') + "\r\n");
  paths.push_back("E:\\LONG.DXF");
  for (const std::string& path : paths) {
    GroupPair pair;
    const auto byPairs =
        GroupTranscript(dos, path, [&](DrawingInput& in, std::string& code, std::string& value) {
          ReadGroupPair(in, pair);
          code = pair.code, value = pair.value;
        });
    GroupView view;
    const auto byViews =
        GroupTranscript(dos, path, [&](DrawingInput& in, std::string& code, std::string& value) {
          ReadGroupView(in, view);
          code = view.code, value = view.value;
        });
    EXPECT_EQ(FirstDifference(byViews, byPairs), "") << path;
    EXPECT_EQ(byPairs.back().substr(0, 5), "error") << path;
  }
}

TEST_F(ReaderTest, LineViewsReadAsLines) {
  TempDir dir;
  dos.MapDrive('E', dir.path());
  for (uint32_t seed = 11; seed <= 13; ++seed) {
    test::WriteFile(dir.path() / "R.DXF", RandomDrawing(seed));
    const auto byLines = GroupTranscript(
        dos, "E:\\R.DXF",
        [](DrawingInput& in, std::string& code, std::string&) { in.ReadLine(code); });
    std::string held;
    const auto byViews = GroupTranscript(
        dos, "E:\\R.DXF",
        [&](DrawingInput& in, std::string& code, std::string&) { code = in.ReadLineView(held); });
    EXPECT_EQ(FirstDifference(byViews, byLines), "") << "seed " << seed;
  }
}

TEST(FindLineFeed, FindsTheFirstLineFeedAsMemchr) {
  std::mt19937 random(7);
  std::string text(200, 'x');
  for (int round = 0; round < 20000; ++round) {
    for (char& c : text) c = "ab\n\r\x0a\x8a\xff\x0b"[random() % 8 == 0 ? random() % 8 : 0];
    const size_t begin = random() % 100;
    const size_t end = begin + random() % 100;
    const char* expected =
        static_cast<const char*>(std::memchr(text.data() + begin, '\n', end - begin));
    EXPECT_EQ(FindLineFeed(text.data() + begin, text.data() + end), expected)
        << Hex(text.substr(begin, end - begin));
  }
}

TEST(DrawingPath, JoinsWithoutAddingASeparator) {
  EXPECT_EQ(DrawingPath("C:\\DXF\\", "PLAN", "DXF"), "C:\\DXF\\PLAN.DXF");
  EXPECT_EQ(DrawingPath("C:\\DXF", "PLAN", "DXF"), "C:\\DXFPLAN.DXF");
  EXPECT_EQ(DrawingPath("", "図面", "DXF"), "図面.DXF");
}

}  // namespace
}  // namespace mz
