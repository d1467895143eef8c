// The group reader: code normalisation, the reading of whole fixture files group by group,
// the end of the input, SkipToValue and DrawingPath.
#include "dxf/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dxf/text.hpp"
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

// Odd code lines: fractions, exponents, signs, numbers beyond 32 bits, texts that are no number,
// blanks of both kinds; and lines whose number does not fit a double.
TEST(CodeOfLine, EveryTestAgainstAWholeNumberAnswersAsOnDxfNumber) {
  const std::string kLines[] = {
      "  0",         " 10",      "1000",       "9999",
      "000",         "-1",       "-999",       "-0",
      "0.0",         "1.5",      "10.5",       "19.5",
      "9.99",        ".5",       "-.5",        "-0.5",
      "99.5",        "1E1",      "1E-9",       "9E99",
      "-9E9",        "1e+9",     "1E9",        "2E9",
      "3E9",         "-2E9",     "-1E9",       "1D2",
      "+5",          "abcd",     "   ",        "",
      "1 0",         "10ab",     "\t0",        " 7 ",
      "0x10",        "12345",    "2147483647", "2147483648",
      "-2147483649", "4.9E-324", "1E308",      std::string(300, '9') + ".5",
      "\x81@10",     "10\x81@",  "\x81@-3.25"};
  const int kNumbers[] = {INT32_MIN, -1000000000, -2,  -1,  0,    1,    2,          9,
                          10,        11,          13,  19,  20,   29,   30,         40,
                          50,        99,          100, 999, 1000, 9999, 1000000000, INT32_MAX};
  for (const std::string& line : kLines) {
    const double v = DxfNumber(line);
    const GroupCode code = CodeOfLine(line);
    for (int n : kNumbers) {
      const std::string tests = std::string(code == n ? "=" : "") + (code < n ? "<" : "") +
                                (code <= n ? "<=" : "") + (code > n ? ">" : "") +
                                (code >= n ? ">=" : "");
      const std::string expected = std::string(v == n ? "=" : "") + (v < n ? "<" : "") +
                                   (v <= n ? "<=" : "") + (v > n ? ">" : "") + (v >= n ? ">=" : "");
      EXPECT_EQ(tests, expected) << '"' << Hex(line) << "\" against " << n;
    }
    EXPECT_EQ(code.IsWhole(), v == std::floor(v)) << '"' << Hex(line) << '"';
    if (code.IsWhole() && std::fabs(v) < 2147483648.0) {
      EXPECT_EQ(code.Whole(), static_cast<int>(v)) << '"' << Hex(line) << '"';
    }
    EXPECT_EQ(code, GroupCode::OfNumber(v)) << '"' << Hex(line) << '"';
  }
  // DxfNumber of these is error 6; so is every test of their code, and none before.
  for (const std::string& line :
       {std::string("1E999"), std::string(" -1D400 "), "1" + std::string(400, '0')}) {
    EXPECT_EQ(test::ErrorOf([&] { DxfNumber(line); }), err::kOverflow) << line;
    const GroupCode code = CodeOfLine(line);
    EXPECT_EQ(code, GroupCode::Unreadable()) << line;
    EXPECT_EQ(test::ErrorOf([&] { (void)(code == 0); }), err::kOverflow) << line;
    EXPECT_EQ(test::ErrorOf([&] { (void)(code >= 10); }), err::kOverflow) << line;
    EXPECT_EQ(test::ErrorOf([&] { (void)code.IsWhole(); }), err::kOverflow) << line;
  }
}

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { dos.MapDrive('D', test::TestDataPath("dxf")); }

  // Every group of the file as "[code line][value]" lines, and "END" once the input is at its
  // end.
  std::string Transcript(std::string_view path) {
    DrawingInput input(dos, path);
    GroupView group;
    std::string out;
    while (!input.AtEnd()) {
      ReadGroupView(input, group);
      out += "[" + std::string(group.codeLine) + "][" + std::string(group.value) + "]\n";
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
    EXPECT_EQ(test::ErrorOf([&] { ReadGroupPair(input, group); }), 62);
  }
  DrawingInput input(dos, "D:\\CTRLZ.DXF");
  GroupPair group;
  for (int i = 0; i < 3; ++i) ReadGroupPair(input, group);
  ASSERT_TRUE(AtEndOfInput(input));
  std::string line;
  EXPECT_EQ(test::ErrorOf([&] { input.ReadLine(line); }), 62);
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
  EXPECT_EQ(test::ErrorOf([&] { DrawingInput input(dos, "D:\\NOSUCH.DXF"); }), 53);
}

TEST_F(ReaderTest, SkipToValueStopsAtTheKeywordOrTheEnd) {
  DrawingInput input(dos, "D:\\CRLF.DXF");
  GroupPair group;
  SkipToValue(input, group, "LINE");
  EXPECT_EQ(group.code, GroupCode(0));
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
  static const char* const kPieces[] = {"  0",     " 10",    " 20",       "  8",
                                        "999",     "1000",   "10",        "0",
                                        "  10",    " 0 ",    "",          " ",
                                        "   ",     "\x81@0", "0\x81@",    "\t0",
                                        "LINE",    "-0.25",  "12345",     "123456.789012",
                                        "  1.5  ", "a\rb",   "\x88\x81@", "\x81@X\x81@",
                                        "1.5",     "9E99",   "-5",        "1E999"};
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

// Everything a reader of groups shows, group by group: code line (when the reader gives it),
// code, value, position and the end, and the error of the read after the end.
template <typename Read>
std::vector<std::string> GroupTranscript(Dos& dos, std::string_view path, Read read) {
  DrawingInput input(dos, path);
  std::vector<std::string> out;
  try {
    for (;;) {
      const bool end = input.AtEnd();
      std::string code, value;
      GroupCode number;
      read(input, code, value, number);
      out.push_back("[" + Hex(code.substr(0, 40)) + "][" + Hex(value.substr(0, 40)) + "] " +
                    std::to_string(code.size()) + " " + std::to_string(value.size()) + " code " +
                    std::to_string(number.OrderKey()) + " at " +
                    std::to_string(input.Position128()) + (end ? " after the end" : ""));
    }
  } catch (const ProgramError& e) {
    out.push_back("error " + std::to_string(e.number));
  }
  return out;
}

// A group read line by line as the reader is defined: the code line normalised unless it is the
// file's last line (then the value is empty), its code that of the line, the value trimmed.
void ReadGroupByLines(DrawingInput& in, std::string& code, std::string& value, GroupCode& number) {
  in.ReadLine(code);
  if (in.AtEnd()) {
    value.clear();
  } else {
    NormaliseCode(code);
    in.ReadLine(value);
    TrimBlanks(value);
  }
  number = CodeOfLine(code);
}

// The first difference of two transcripts, or "" when they are equal.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
    if (x != y) return "at " + std::to_string(i) + ": " + x + " | " + y;
  }
  return "";
}

TEST_F(ReaderTest, GroupViewsAndGroupPairsReadAsTheLinesAre) {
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
    const auto byLines = GroupTranscript(dos, path, ReadGroupByLines);
    // GroupPair has no code line: the lines' transcript without it.
    const auto byLinesNoCodeLine = GroupTranscript(
        dos, path, [](DrawingInput& in, std::string& code, std::string& value, GroupCode& number) {
          ReadGroupByLines(in, code, value, number);
          code.clear();
        });
    GroupView view;
    const auto byViews = GroupTranscript(
        dos, path, [&](DrawingInput& in, std::string& code, std::string& value, GroupCode& number) {
          ReadGroupView(in, view);
          code = view.codeLine, value = view.value, number = view.code;
        });
    GroupPair pair;
    const auto byPairs = GroupTranscript(
        dos, path, [&](DrawingInput& in, std::string&, std::string& value, GroupCode& number) {
          ReadGroupPair(in, pair);
          value = pair.value, number = pair.code;
        });
    EXPECT_EQ(FirstDifference(byViews, byLines), "") << path;
    EXPECT_EQ(FirstDifference(byPairs, byLinesNoCodeLine), "") << path;
    EXPECT_EQ(byPairs.back().substr(0, 5), "error") << path;
  }
}

// GroupSpan over the bytes of a file (up to a Ctrl-Z) reads the groups the file's reader reads,
// whole or cut into spans between groups, and fails as it does at the end.
TEST_F(ReaderTest, GroupSpansReadAsTheFileIs) {
  TempDir dir;
  dos.MapDrive('E', dir.path());
  std::mt19937 random(5);
  for (uint32_t seed = 21; seed <= 24; ++seed) {
    const std::string text = RandomDrawing(seed);
    test::WriteFile(dir.path() / "R.DXF", text);
    GroupView fileView;
    std::vector<std::string> byFile;
    {
      DrawingInput input(dos, "E:\\R.DXF");
      while (!input.AtEnd()) {
        ReadGroupView(input, fileView);
        byFile.push_back("[" + Hex(fileView.codeLine.substr(0, 40)) + "][" +
                         Hex(fileView.value.substr(0, 40)) + "] " +
                         std::to_string(fileView.code.OrderKey()));
      }
    }
    const std::string stream = text.substr(0, text.find('\x1a'));
    // Cuts between groups: after an even number of lines.
    std::vector<size_t> cuts = {0};
    size_t lines = 0;
    for (size_t i = 0; i < stream.size(); ++i) {
      if (stream[i] == '\n' && ++lines % 2 == 0 && random() % 3000 == 0) cuts.push_back(i + 1);
    }
    for (const bool whole : {true, false}) {
      std::vector<size_t> at = whole ? std::vector<size_t>{0} : cuts;
      at.push_back(stream.size());
      std::vector<std::string> bySpans;
      GroupView view;
      for (size_t k = 0; k + 1 < at.size(); ++k) {
        const bool last = k + 2 == at.size();
        GroupSpan span(stream.data() + at[k], at[k + 1] - at[k],
                       last ? GroupSpan::End::kStream : GroupSpan::End::kMore);
        while (!span.AtEnd() && !span.Exhausted()) {
          ReadGroupView(span, view);
          bySpans.push_back("[" + Hex(view.codeLine.substr(0, 40)) + "][" +
                            Hex(view.value.substr(0, 40)) + "] " +
                            std::to_string(view.code.OrderKey()));
        }
      }
      EXPECT_EQ(FirstDifference(bySpans, byFile), "") << "seed " << seed << (whole ? "" : " cut");
    }
  }
  // A line over the limit is error 14; a span that ends in a failure raises it where bytes
  // beyond are needed.
  const std::string over = "  1\r\n" + std::string(Dos::kMaxLineBytes + 1, 'x') + "\r\n";
  GroupView view;
  GroupSpan overLimit(over.data(), over.size(), GroupSpan::End::kStream);
  EXPECT_EQ(test::ErrorOf([&] { ReadGroupView(overLimit, view); }), err::kOutOfTextStorage);
  const std::string cut = "  0\r\nLINE\r\n 10\r\n1.5";
  GroupSpan failing(cut.data(), cut.size(), GroupSpan::End::kFailure,
                    std::make_exception_ptr(ProgramError{err::kDiskNotReady}));
  ReadGroupView(failing, view);
  EXPECT_EQ(view.value, "LINE");
  EXPECT_FALSE(failing.AtEnd());
  EXPECT_EQ(test::ErrorOf([&] { ReadGroupView(failing, view); }), err::kDiskNotReady);
  const std::string whole = "  0\r\nLINE\r\n";
  GroupSpan failingAfter(whole.data(), whole.size(), GroupSpan::End::kFailure,
                         std::make_exception_ptr(ProgramError{err::kDiskNotReady}));
  ReadGroupView(failingAfter, view);
  EXPECT_EQ(test::ErrorOf([&] { (void)failingAfter.AtEnd(); }), err::kDiskNotReady);
}

TEST_F(ReaderTest, LineViewsReadAsLines) {
  TempDir dir;
  dos.MapDrive('E', dir.path());
  for (uint32_t seed = 11; seed <= 13; ++seed) {
    test::WriteFile(dir.path() / "R.DXF", RandomDrawing(seed));
    const auto byLines = GroupTranscript(
        dos, "E:\\R.DXF",
        [](DrawingInput& in, std::string& code, std::string&, GroupCode&) { in.ReadLine(code); });
    std::string held;
    const auto byViews = GroupTranscript(
        dos, "E:\\R.DXF", [&](DrawingInput& in, std::string& code, std::string&, GroupCode&) {
          code = in.ReadLineView(held);
        });
    EXPECT_EQ(FirstDifference(byViews, byLines), "") << "seed " << seed;
  }
}

TEST(DrawingPath, JoinsWithoutAddingASeparator) {
  EXPECT_EQ(DrawingPath("C:\\DXF\\", "PLAN", "DXF"), "C:\\DXF\\PLAN.DXF");
  EXPECT_EQ(DrawingPath("C:\\DXF", "PLAN", "DXF"), "C:\\DXFPLAN.DXF");
  EXPECT_EQ(DrawingPath("", "図面", "DXF"), "図面.DXF");
}

}  // namespace
}  // namespace mz
