// The printer-stream parser on hand-made streams: the commands of both languages, the number
// forms, several jobs, bad streams with their offsets, streams cut at every byte, pieces of any
// size, and garbage.
#include "plotter/plot_stream.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plotter/plot_render.hpp"
#include "tests/plotter/plot_fixtures.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::kLipsEnd;
using test::kLipsStart;
using test::kNecEnd;
using test::kNecPrefix;
using test::kNecStart;

// The commands of both languages, with the runs of lines of ENTITIES=ALL: HP-GL relative moves
// (PR until PA, also for the points of PU and PD), LIPS line commands with several offsets.
TEST(PlotStream, CommandsOfBothLanguages) {
  // Each expected text lists a job's language, plot area and byte range, then its primitives in
  // drawing order. The range's end is exclusive: in the two-job case NEC ends at 71 and LIPS
  // starts at 71. CI draws around the pen. AA names only centre and sweep, so radius and start
  // angle come from the pen: at 1500,1000 around 1000,1000 they are 500 and 0 degrees. IN takes
  // the pen back to 0,0, which is why the last segment of the second PR case starts there and not
  // at 10,10.
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } kCases[] = {
      {"NEC line, circle, arc",
       kNecStart + "PU100,200;PD;PA350,150;PU1000,2000;PD;CI500;PU1500,1000;PD;AA1000,1000,90;" +
           kNecEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-122 ended\n"
       "segment 100,200 350,150\n"
       "circle 1000,2000 r 500\n"
       "arc 1000,1000 r 500 from 0 through 90\n"},
      {"LIPS line, circle, arcs (the printer layer's own examples)",
       kLipsStart + "\x31\x46\x34\x4c\x38\x4f\x3a\x43\x22\x1e" +
           "\x35\x7e\x38\x41\x7d\x30\x5f\x34\x1e" +
           "\x7d\x36\x30\x7e\x38\x7e\x38\x5f\x34\x30\x45\x3a\x1e" +
           "\x7d\x36\x30\x7e\x38\x7e\x38\x5f\x34\x41\x2e\x42\x3d\x1e" + kLipsEnd,
       "job 1 LIPS 35000 x 27500 at 0,0 offsets 0-84 ended\n"
       "segment 100,200 350,150\n"
       "circle 1000,2000 r 500\n"
       "arc 1000,1000 r 500 from 0 through 90\n"
       "arc 1000,1000 r 500 from -30 through 45\n"},
      {"NEC numbers with fractions and D exponents",
       kNecStart +
           "PU1000.057803,1499.99;PD;PA1D+3,-2.5D-1;PA.5,-12.5;PU1000,1500;PD;"
           "AA1000,1000,-90;" +
           kNecEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-130 ended\n"
       "segment 1000.057803,1499.99 1000,-0.25\n"
       "segment 1000,-0.25 0.5,-12.5\n"
       "arc 1000,1000 r 500 from 90 through -90\n"},
      {"NEC pen moves: PA with the pen up draws nothing, pairs run on",
       kNecStart + "PU0,0;PA10,10;PD;PA20,20,30,10;PU;PA0,0;PD10,0;CI5;" + kNecEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-99 ended\n"
       "segment 10,10 20,20\n"
       "segment 20,20 30,10\n"
       "segment 0,0 10,0\n"
       "circle 10,0 r 5\n"},
      {"two jobs: NEC on B4, then LIPS on A4",
       kNecPrefix + "IN;IP;SC30000,0,0,23000;PU0,0;PD;PA30000,23000;" + kNecEnd +
           test::LipsStart(27500, 17500) + "\x35\x30\x30\x3a\x1e" + kLipsEnd,
       "job 1 NEC 30000 x 23000 at 0,0 offsets 0-71 ended\n"
       "segment 0,0 30000,23000\n"
       "job 2 LIPS 27500 x 17500 at 0,0 offsets 71-114 ended\n"
       "circle 0,0 r 10\n"},
      {"NEC relative moves, then absolute ones again",
       kNecStart + "PU100,200;PD;PR10,0,0,10,-10,-10;PA;PU5,5;PD;PA6,6;" + kNecEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-99 ended\n"
       "segment 100,200 110,200\n"
       "segment 110,200 110,210\n"
       "segment 110,210 100,200\n"
       "segment 5,5 6,6\n"},
      {"NEC: PU and PD move relatively after PR, several PR commands run on",
       kNecStart + "PU0,0;PR;PU10,10;PD1,0;PR0,1;PR;PR-1,-1;PA;IN;PR;IN;PD;PA3,3;" + kNecEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-109 ended\n"
       "segment 10,10 11,10\n"
       "segment 11,10 11,11\n"
       "segment 11,11 10,10\n"
       "segment 0,0 3,3\n"},
      {"LIPS: a line command with three offsets",
       kLipsStart + "\x31\x46\x34\x4c\x38\x4f\x3a\x43\x22\x4f\x2a\x49\x27\x30\x4c\x39\x1e" +
           kLipsEnd,
       "job 1 LIPS 35000 x 27500 at 0,0 offsets 0-55 ended\n"
       "segment 100,200 350,150\n"
       "segment 350,150 100,-1\n"
       "segment 100,-1 100,200\n"},
      {"a job that draws nothing", kLipsStart + kLipsEnd,
       "job 1 LIPS 35000 x 27500 at 0,0 offsets 0-38 ended\n"},
      {"nothing at all", "", ""},
  };
  for (const auto& c : kCases) {
    // No expected text in this table has a problem line, so the comparison also fails when the
    // parser complains about one of these streams. EXPECT lets the remaining cases run after a
    // mismatch.
    EXPECT_EQ(test::Describe(ParsePlot(c.bytes)), c.expected) << c.name;
  }
}

// A problem costs only the command or the bytes it names: the job stays, and later commands that
// can be read are still drawn. An offset counts from the start of the whole stream, so seven bytes
// of "hello\r\n" move the first job to 7.
TEST(PlotStream, BadStreamsNameTheOffsetAndKeepWhatCameBefore) {
  // The start takes 41 bytes and these commands 19, so whatever a case appends begins at offset
  // 60. With "PU5,5;PD;PA20" added, the cut PA stands at 60 + 9 = 69 and the stream ends at 73.
  const std::string necLine = kNecStart + "PU0,0;PD;PA100,100;";
  // Two cases need a closer look. In the PR case 1D+308 still fits a double but the sum of two
  // does not, so the first move is drawn and the rest of that command dropped, while the commands
  // after PA draw again. With a LIPS width of zero the parser falls back to A3 and goes on reading
  // at offset 24, the place of the bad area, so the same byte brings a second problem.
  const struct {
    const char* name;
    std::string bytes;
    // Problem lines follow the lines of all jobs, whatever their offsets. A job without its end is
    // "open", and its range stops where the stream or the next job start cuts it off.
    std::string expected;
  } kCases[] = {
      {"cut short inside an HP-GL command", necLine + "PU5,5;PD;PA20",
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-73 open\n"
       "segment 0,0 100,100\n"
       "problem offset 69: the HP-GL command is cut short; not drawn\n"
       "problem offset 73: the stream ends inside the job that starts at offset 0 (no job end)\n"},
      {"cut short inside a LIPS command", kLipsStart + "\x35\x30\x30\x3a\x1e\x31\x46\x34",
       "job 1 LIPS 35000 x 27500 at 0,0 offsets 0-39 open\n"
       "circle 0,0 r 10\n"
       "problem offset 36: the LIPS command 31h is cut short (no 1Eh)\n"
       "problem offset 39: the stream ends inside the job that starts at offset 0 (no job end)\n"},
      {"cut short inside the job end", necLine + "\x1cZ\x0c",
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-63 open\n"
       "segment 0,0 100,100\n"
       "problem offset 60: the NEC job end is cut short\n"},
      {"a job start without an end, then another job", necLine + kLipsStart + kLipsEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-60 open\n"
       "segment 0,0 100,100\n"
       "job 2 LIPS 35000 x 27500 at 0,0 offsets 60-98 ended\n"
       "problem offset 60: a new job starts inside the NEC job that starts at offset 0 (no job "
       "end)\n"},
      {"bytes before the first job and between jobs",
       "hello\r\n" + necLine + kNecEnd + "\x1b\x41zz" + kLipsStart + kLipsEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 7-74 ended\n"
       "segment 0,0 100,100\n"
       "job 2 LIPS 35000 x 27500 at 0,0 offsets 78-116 ended\n"
       "problem offset 0: byte 68h outside a job; skipped to the next job start\n"
       "problem offset 74: ESC at offset 74 begins no known job start; skipped to the next one\n"},
      {"a job start cut short by the end of the stream",
       necLine + kNecEnd + kLipsStart.substr(0, 6),
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-67 ended\n"
       "segment 0,0 100,100\n"
       "problem offset 67: the stream ends inside a job start\n"},
      {"unknown and unreadable LIPS commands",
       kLipsStart + "\x40\x41\x1e" + "\x31\x46\x34\x1e" + "\x7d\x37\x30\x30\x1e" +
           "\x35\x30\x30\x3a\x1e" + kLipsEnd,
       "job 1 LIPS 35000 x 27500 at 0,0 offsets 0-55 ended\n"
       "circle 0,0 r 10\n"
       "problem offset 31: byte 40h begins no LIPS command; skipped\n"
       "problem offset 34: the LIPS command 31h is not readable; skipped\n"
       "problem offset 38: the LIPS command 7Dh is not readable; skipped\n"},
      {"HP-GL outside the subset, bad numbers, wrong counts",
       kNecStart + "XX5;PA1,2,3;PA1e;CI;PU1,1;PD;PA2,2;" + kNecEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-83 ended\n"
       "segment 1,1 2,2\n"
       "problem offset 41: the HP-GL command XX is not in the plotter's subset; skipped\n"
       "problem offset 45: the HP-GL command PA has 3 numbers; skipped\n"
       "problem offset 53: the HP-GL command PA has a bad number at offset 55; skipped\n"
       "problem offset 58: the HP-GL command CI has 0 numbers; skipped\n"},
      {"LIPS: an odd count of numbers, a circle with an offset too many",
       kLipsStart + "\x31\x30\x30\x31\x31\x31\x1e" + "\x35\x30\x30\x3a\x31\x1e" +
           "\x31\x30\x30\x31\x31\x1e" + kLipsEnd,
       "job 1 LIPS 35000 x 27500 at 0,0 offsets 0-57 ended\n"
       "segment 0,0 1,1\n"
       "problem offset 31: the LIPS command 31h is not readable; skipped\n"
       "problem offset 38: the LIPS command 35h is not readable; skipped\n"},
      {"NEC: PR with an odd count, and beyond the numbers",
       kNecStart + "PU0,0;PD;PR1,2,3;PR1D+308,0,1D+308,0,5,5;PA;PU0,0;PD;PA1,1;" + kNecEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-107 ended\n"
       "segment 0,0 1e+308,0\n"
       "segment 0,0 1,1\n"
       "problem offset 50: the HP-GL command PR has 3 numbers; skipped\n"
       "problem offset 58: the HP-GL command PR moves the pen beyond the numbers; the rest is "
       "skipped\n"},
      {"an NEC job without SC is taken as A3", kNecPrefix + "IN;PU0,0;PD;PA5,5;" + kNecEnd,
       "job 1 NEC 35000 x 27500 at 0,0 offsets 0-42 ended\n"
       "segment 0,0 5,5\n"
       "problem offset 0: the NEC job has no SC before its first drawing command; the plot area "
       "is taken as A3 (35000 x 27500)\n"},
      {"a LIPS job start cut short", kLipsStart.substr(0, 27),
       "problem offset 0: the LIPS job start is cut short\n"},
      {"a LIPS plot area of zero", test::LipsStart(0, 27500) + kLipsEnd,
       "job 1 LIPS 35000 x 27500 at 0,0 offsets 0-36 ended\n"
       "problem offset 24: the LIPS job start has no usable plot area; it is taken as A3 (35000 x "
       "27500)\n"
       "problem offset 24: byte 30h begins no LIPS command; skipped\n"},
  };
  for (const auto& c : kCases) {
    // The wording of the messages is compared too, so a changed message in the parser has to be
    // changed in this table as well.
    EXPECT_EQ(test::Describe(ParsePlot(c.bytes)), c.expected) << c.name;
  }
}

// Two jobs as the program writes them, one of each language.
std::string TwoJobs() {
  // Four NEC primitives, then three LIPS ones. Every command is complete and no byte lies between
  // the jobs, because the cut test requires two jobs without problems and exactly one clean cut
  // between them. Keep it so when adding commands.
  return kNecStart + "PU100,200;PD;PA350,150;PU1000,2000;PD;CI500;PU1500,1000;PD;" +
         "AA1000,1000,90;PU1000.057803,1499.99;PD;AA1000,1000,45;" + kNecEnd + kLipsStart +
         "\x31\x46\x34\x4c\x38\x4f\x3a\x43\x22\x1e" + "\x35\x7e\x38\x41\x7d\x30\x5f\x34\x1e" +
         "\x7d\x36\x30\x7e\x38\x7e\x38\x5f\x34\x30\x45\x3a\x1e" + kLipsEnd;
}

// Cuts the stream at each length from nothing to the whole. What is drawn must be the beginning of
// the full drawing, so half a command may never produce a primitive with a shortened number.
TEST(PlotStream, EveryCutDrawsAPrefixAndSaysSo) {
  const std::string whole = TwoJobs();
  const ParsedPlot all = ParsePlot(whole);
  // ASSERT, since the boundaries below index the first job and would mean nothing if the whole
  // stream did not read properly.
  ASSERT_EQ(all.jobs.size(), 2u);
  ASSERT_TRUE(all.problems.empty());
  // Only the primitives are compared, as the job lines differ with the cut: a cut job has another
  // end offset and is open.
  const std::string allDrawn = test::DescribePrimitives(all);
  // The three lengths that leave no job unfinished: the empty stream, the end of the first job and
  // the end of the second.
  const size_t boundaries[] = {0, all.jobs[0].info.endOffset, whole.size()};
  for (size_t n = 0; n <= whole.size(); ++n) {
    const ParsedPlot cut = ParsePlot(std::string_view(whole).substr(0, n));
    const std::string drawn = test::DescribePrimitives(cut);
    // compare() clamps its range to the text it has, so a cut that draws more than the whole
    // stream gives a nonzero result and fails too.
    EXPECT_EQ(allDrawn.compare(0, drawn.size(), drawn), 0) << "cut at " << n << ":\n" << drawn;
    const bool atBoundary = n == boundaries[0] || n == boundaries[1] || n == boundaries[2];
    // Checks both directions: silence at the three boundaries, and at least one problem at every
    // other cut.
    EXPECT_EQ(cut.problems.empty(), atBoundary) << "cut at " << n;
    // An offset equal to n is allowed, because a missing job end is reported at the end of the
    // stream.
    for (const PlotProblem& p : cut.problems) EXPECT_LE(p.offset, n) << p.message;
  }
}

// Feeds the stream in pieces of `size` bytes.
std::string DescribeInPieces(std::string_view bytes, size_t size) {
  ParsedPlot out;
  PlotCollector collector(out);
  PlotParser parser(collector);
  // substr shortens the last piece by itself. The size must be at least 1, or the loop would never
  // advance.
  for (size_t i = 0; i < bytes.size(); i += size) parser.Feed(bytes.substr(i, size));
  // Only Finish tells the parser that no more bytes are coming, so what it has to say about a
  // command or job still open is there only after this call. The description has to wait for it.
  parser.Finish();
  return test::Describe(out);
}

// The parser has to carry half-read commands and its stream offset from one Feed to the next.
// Since the descriptions contain offsets, counting from the start of a piece would show up as
// well.
TEST(PlotStream, PiecesOfAnySizeReadTheSame) {
  // In the LIPS job, a byte that begins no command, with command bytes before the end of the
  // command it belongs to ("5000" would be a circle), then such a byte without an end in reach.
  const std::string lipsJunk =
      kLipsStart + ",5000\x1e" + "," + std::string(100, '5') + "\x1e" + "\x31" + kLipsEnd;
  // The leading junk moves every later offset, and the last job breaks off inside PA2, so the
  // end-of-stream problems are compared too.
  const std::string stream =
      "junk" + TwoJobs() + lipsJunk + "\x1b\x41" + "\x1b\x63" + kNecStart + "PU1,1;PD;PA2";
  const std::string whole = test::Describe(ParsePlot(stream));
  // Pieces of one byte split every command at every place. The stream is shorter than 1000 bytes,
  // so the last size feeds it in one go.
  for (size_t size : {1, 2, 3, 7, 64, 1000}) {
    EXPECT_EQ(DescribeInPieces(stream, size), whole) << "pieces of " << size;
  }
}

// xorshift, so that every run sees the same garbage.
uint64_t Next(uint64_t& s) {
  // The caller's state is changed in place and is also the result. It must not start at zero,
  // because shifts and XORs of zero stay zero.
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

// Even rounds damage a good stream, which gets deep into the commands; odd rounds build bytes from
// scratch. The checks ask for bounded offsets and a bounded problem list, not for a particular
// drawing.
TEST(PlotStream, GarbageAndDamagedStreamsAreReadAndDrawnWithoutHarm) {
  const std::string good = TwoJobs();
  // The explicit 34 is the exact length of the literal, so it has to change along with the
  // characters. Letters that occur twice are picked more often.
  const std::string alphabet =
      std::string("\x1b\x1c\x1e\x0c\x0d;,.-+DE0123456789PUDACIASCIN ", 34) + kNecPrefix +
      kLipsStart + "\x31\x35\x7d\x36\x30\x7f\x40\x20\x3f";
  // Every choice below draws from this one sequence, so an added or removed call to Next changes
  // all the bytes that follow.
  uint64_t seed = 0x2545F4914F6CDD1Dull;
  test::TempDir dir;
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    if (round % 2 == 0) {
      // The good stream with a few bytes changed, dropped or doubled.
      bytes = good;
      // The limit is drawn again at each check. The first edit is certain, a second follows in 5
      // of 6 cases, and a seventh is impossible because the limit is at most 1 + 5 = 6.
      for (int k = 0; k < 1 + static_cast<int>(Next(seed) % 6); ++k) {
        // The modulus cannot be zero: the good stream has over 200 bytes and at most six edits can
        // erase one each.
        const size_t at = Next(seed) % bytes.size();
        switch (Next(seed) % 3) {
          case 0:
            bytes[at] = static_cast<char>(Next(seed) & 0xFF);
            break;
          case 1:
            bytes.erase(at, 1);
            break;
          default:
            bytes.insert(at, 1, bytes[at]);
            break;
        }
      }
    } else {
      // Up to 399 bytes; zero is possible and gives an empty stream.
      const size_t n = Next(seed) % 400;
      for (size_t i = 0; i < n; ++i) {
        // About a quarter are arbitrary bytes, the rest characters that mean something to one of
        // the languages, so that commands and numbers form now and then.
        bytes.push_back(Next(seed) % 4 == 0 ? static_cast<char>(Next(seed) & 0xFF)
                                            : alphabet[Next(seed) % alphabet.size()]);
      }
    }
    const ParsedPlot parsed = ParsePlot(bytes);
    for (const PlotProblem& p : parsed.problems) {
      EXPECT_LE(p.offset, bytes.size()) << p.message;
    }
    // The list stays bounded however bad the stream is, with room for one entry beyond
    // kMaxProblems.
    EXPECT_LE(parsed.problems.size(), static_cast<size_t>(PlotParser::kMaxProblems) + 1);
    // One round in ten also goes through the drawing code, 30 in all, each a damaged copy of the
    // good stream.
    if (round % 10 == 0) {
      PlotWriter writer(PlotOutput{(dir.path() / "fuzz.png").string(), PlotFormat::kPng, 10, 1,
                                   kDefaultMaxPages, ""});
      PlotParser parser(writer);
      parser.Feed(bytes);
      parser.Finish();
      // Problems in the stream must not make the writer fail. It is finished after the parser,
      // which may still pass it something at the end.
      EXPECT_TRUE(writer.Finish()) << round;
    }
  }
}

TEST(PlotStream, HugeAndExtremeNumbersAreDrawnWithoutHarm) {
  // The largest LIPS numbers, HP-GL numbers far beyond the sheet, sweeps of many turns.
  const std::string big = "\x7f\x7f\x7f\x7f\x3f";
  const std::string bigNegative = "\x7f\x7f\x7f\x7f\x2f";
  // The line starts at bigNegative on both axes with big as both offsets. The circle sits at 0,0
  // with radius big, and the arc has big for centre x, radius and sweep, with zeros for centre y
  // and start.
  const std::string lips = kLipsStart + "\x31" + bigNegative + bigNegative + big + big + "\x1e" +
                           "\x35\x30\x30" + big + "\x1e" + "\x7d\x36\x30" + big + "\x30" + big +
                           "\x30" + big + "\x1e" + kLipsEnd;
  // 1D+300 fits a double but its square does not, which tests any length worked out by squaring.
  // The first arc has its pen at y -1D+15 and its centre at 1D+15, giving a radius of 2D+15 that
  // still passes through the middle of the sheet's width. The second has its pen on its centre, so
  // its radius is zero.
  const std::string nec = kNecStart +
                          "PU1D+300,-1D+300;PD;PA-1D+300,1D+300;CI1D+16;PU17500,-1D+15;PD;"
                          "AA17500,1D+15,1D+16;PU0,0;PD;AA0,0,1D+16;CI1D+300;" +
                          kNecEnd;
  test::TempDir dir;
  for (const std::string& stream : {lips, nec}) {
    // Both formats are tried with both streams, each time with a new writer and parser, so nothing
    // carries over between the four runs.
    for (PlotFormat format : {PlotFormat::kPdf, PlotFormat::kPng}) {
      const std::string path =
          (dir.path() / (format == PlotFormat::kPdf ? "x.pdf" : "x.png")).string();
      PlotWriter writer(PlotOutput{path, format, 300, 1, kDefaultMaxPages, ""});
      PlotParser parser(writer);
      parser.Feed(stream);
      parser.Finish();
      EXPECT_TRUE(writer.Finish());
      EXPECT_EQ(writer.jobs(), 1);
      // Numbers far off the sheet are valid input and must not be reported. front() is evaluated
      // only when the check fails, so it is never called on an empty list.
      EXPECT_TRUE(writer.problems().empty()) << writer.problems().front();
    }
  }
}

}  // namespace
}  // namespace mz
