// mizaro-batch over small folders made for each case: failing drawings among good ones, the
// same files at -j 8 and -j 1, SIGINT during a correction, the names of the outputs, bad
// usage, and the lines it prints.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "batch/runner.hpp"
#include "tests/batch/batch_run.hpp"
#include "tests/plotter/pdf_pages.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::JsonField;
using test::Lines;
using test::ToUtf8;
using test::Tree;

// A drawing with a header and two lines.
std::string GoodDrawing() {
  // The second line runs from (-5, 5) to (500, 300), outside the declared 0 to 420 by 0 to 297 on
  // every side but the bottom. That gives both corrections something to change; a drawing that
  // already fitted could come out identical and defeat the checks that its bytes differ.
  return Lines(
      {"  0", "SECTION",  "  2", "HEADER", "  9", "$EXTMIN", " 10", "0.0",    " 20", "0.0",
       "  9", "$EXTMAX",  " 10", "420.0",  " 20", "297.0",   "  0", "ENDSEC", "  0", "SECTION",
       "  2", "ENTITIES", "  0", "LINE",   "  8", "0",       " 10", "10.0",   " 20", "20.0",
       " 11", "110.0",    " 21", "70.0",   "  0", "LINE",    "  8", "0",      " 10", "-5.0",
       " 20", "5.0",      " 11", "500.0",  " 21", "300.0",   "  0", "ENDSEC", "  0", "EOF"});
}

// The tests rely on the jobs treating this one differently: fix-entities and report end in an
// error without a number, while fix-area and print accept it.
std::string NoHeaderDrawing() {
  return Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8", "0",      " 10", "1.0",
                " 20", "2.0",     " 11", "3.0",      " 21", "4.0",  "  0", "ENDSEC", "  0", "EOF"});
}

// A header, then a text whose string is a line of more than 1 MiB.
std::string LongLineDrawing() {
  // The long line is 1,048,577 characters, one more than 1 MiB, and stands as the value of code 1.
  // Everything around it is well formed, so the length alone accounts for the error 14 the tests
  // expect.
  return Lines({"  0", "SECTION", "  2", "HEADER",  "  9", "$EXTMIN",  " 10", "0.0",
                " 20", "0.0",     "  9", "$EXTMAX", " 10", "420.0",    " 20", "297.0",
                "  0", "ENDSEC",  "  0", "SECTION", "  2", "ENTITIES", "  0", "LINE",
                "  8", "0",       " 10", "1.0",     " 20", "2.0",      " 11", "3.0",
                " 21", "4.0",     "  0", "TEXT",    "  8", "0",        " 10", "1.0",
                " 20", "1.0",     " 40", "2.5",     "  1"}) +
         std::string((size_t{1} << 20) + 1, 'x') + "\r\n" + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

// Every file and folder below dir, relative.
std::set<std::string> Everything(const fs::path& dir) {
  // Unlike Tree, this keeps folders too, so a folder that a run created and left empty shows up.
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    paths.insert(fs::relative(e.path(), dir).string());
  }
  return paths;
}

// One level only, files and folders alike, without their paths. The iterator throws when the
// folder is missing, so it has to exist by the time this is called.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The JSON lines of a run, by drawing.
std::map<std::string, std::string> JsonByDrawing(const std::string& out) {
  // A second line for the same drawing would replace the first, so the size of the map counts
  // distinct drawings, not lines. A line without the field lands under the empty name and still
  // raises the count.
  std::map<std::string, std::string> lines;
  for (const std::string& l : test::SplitLines(out)) lines[JsonField(l, "drawing")] = l;
  return lines;
}

// What one drawing should come to. The path is written as the JSON lines have it, relative to the
// folder of the run, and serves as the key into JsonByDrawing.
struct Expected {
  const char* drawing;
  const char* status;
  // Compared as text: JsonField returns a number or a bare null just as it is written.
  const char* error;  // the number, or "null"
};

// The same three drawings go through both corrections. Only noheader.dxf changes its outcome
// between them: fix-entities needs the header, fix-area does without it.
TEST(BatchFailures, AFailingDrawingLeavesItsFilesAndTheOthersAreDone) {
  struct {
    const char* job;
    std::vector<Expected> expected;
  } kCases[] = {
      {"fix-entities",
       {{"d/good.dxf", "ok", "null"},
        {"d/longline.dxf", "error", "14"},
        {"d/noheader.dxf", "error", "null"}}},
      {"fix-area",
       {{"d/good.dxf", "ok", "null"},
        {"d/longline.dxf", "error", "14"},
        {"d/noheader.dxf", "ok", "null"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.job);
    test::Scenario s;
    s.WriteSettings({"PAPER=A3"});
    s.Write("d/good.dxf", GoodDrawing());
    s.Write("d/noheader.dxf", NoHeaderDrawing());
    s.Write("d/longline.dxf", LongLineDrawing());
    const auto before = Tree(s.dir() / "d");
    // Three jobs for three drawings, so a failing one can be in progress together with the good
    // one.
    const test::BatchRun run = test::RunBatchIn(s.dir(), {c.job, "--json", "-j", "3", "d"});
    EXPECT_EQ(run.exitCode, batch::kExitSomeFailed) << run.err;
    const auto lines = JsonByDrawing(run.out);
    ASSERT_EQ(lines.size(), c.expected.size()) << run.out;
    const auto after = Tree(s.dir() / "d");
    for (const Expected& e : c.expected) {
      const std::string& line = lines.at(e.drawing);
      EXPECT_EQ(JsonField(line, "status"), e.status) << line;
      EXPECT_EQ(JsonField(line, "error"), e.error) << line;
      // Tree was taken inside d, so its keys lack the folder: "d/good.dxf" is looked up as
      // "good.dxf", and its stem gives "good.ORG".
      const std::string name = fs::path(e.drawing).filename().string();
      const std::string stem = fs::path(e.drawing).stem().string();
      if (std::string(e.status) == "ok") {
        // The drawing as it was is its .ORG; the corrected one took its place.
        EXPECT_EQ(after.at(stem + ".ORG"), before.at(name));
        EXPECT_NE(after.at(name), before.at(name));
      } else {
        // A failed drawing keeps its bytes and gets no .ORG. It must also explain itself, in the
        // program's message, the English gloss or both.
        EXPECT_EQ(after.at(name), before.at(name));
        EXPECT_EQ(after.count(stem + ".ORG"), 0u);
        EXPECT_FALSE(JsonField(line, "message").empty() && JsonField(line, "gloss").empty());
      }
    }
    // The corrections write under hidden names first, so a name starting with a dot would be an
    // unfinished output that stayed.
    for (const auto& [name, bytes] : after) {
      EXPECT_NE(name[0], '.') << "left behind: " << name;
    }
  }
}

TEST(BatchFailures, TheNoHeaderWarningIsTheProgramsMessage) {
  test::Scenario s;
  s.WriteSettings({"PAPER=A3"});
  s.Write("noheader.dxf", NoHeaderDrawing());
  const test::BatchRun run = test::RunBatchIn(s.dir(), {"fix-entities", "noheader.dxf"});
  EXPECT_EQ(run.exitCode, batch::kExitSomeFailed);
  // Without --json the message comes first and the gloss follows in brackets. ToUtf8 is needed
  // because the run prints UTF-8 while the literal is in the program's own encoding.
  EXPECT_EQ(run.out, "noheader.dxf: error: " +
                         ToUtf8("この図面にはヘッダーセクションが存在しないので、この処理は実行で"
                                "きません。") +
                         " (the drawing has no HEADER section)\n");
}

TEST(BatchRuns, StopOnErrorStartsNoMoreDrawings) {
  test::Scenario s;
  s.WriteSettings({"PAPER=A3"});
  s.Write("d/a.dxf", GoodDrawing());
  s.Write("d/b.dxf", NoHeaderDrawing());
  s.Write("d/c.dxf", GoodDrawing());
  const test::BatchRun run =
      test::RunBatchIn(s.dir(), {"fix-entities", "-j", "1", "--stop-on-error", "d"});
  EXPECT_EQ(run.exitCode, batch::kExitSomeFailed);
  const std::vector<std::string> lines = test::SplitLines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "d/a.dxf: ok: wrote d/a.ORG, d/a.dxf");
  // Finding the text at position 0 tests the beginning of the line; the message after it is left
  // to other tests.
  EXPECT_EQ(lines[1].rfind("d/b.dxf: error: ", 0), 0u) << lines[1];
  // A drawing that was never started still gets its line, so the output accounts for all three.
  EXPECT_EQ(lines[2], "d/c.dxf: skipped: not started");
  EXPECT_EQ(test::ReadFile(s.dir() / "d/c.dxf"), GoodDrawing());
}

// Each correction's start looks for what a killed run left in the output folder while the
// others write their hidden files there: none of theirs may be taken for a leftover.
TEST(BatchRuns, ManyCorrectionsAtOnceIntoOneFolder) {
  test::Scenario s;
  s.WriteSettings({"PAPER=A3"});
  // Far more drawings than the 48 jobs, so corrections keep starting while others are still
  // writing.
  for (int i = 0; i < 200; ++i) s.Write("d/a" + std::to_string(i) + ".dxf", GoodDrawing());
  const test::BatchRun run =
      test::RunBatchIn(s.dir(), {"fix-entities", "-j", "48", "--out=out", "--quiet", "d"});
  EXPECT_EQ(run.exitCode, batch::kExitAllDone) << run.out << run.err;
  // --quiet leaves out the lines of drawings that went well, so empty output means no drawing
  // reported a problem.
  EXPECT_EQ(run.out, "");
  // Tree includes hidden files, so exactly 200 means that no output was lost and no temporary file
  // stayed behind.
  EXPECT_EQ(Tree(s.dir() / "out").size(), 200u);
}

TEST(BatchRuns, EightAtOnceWriteWhatOneAtATimeWrites) {
  const std::vector<fs::path> corpus = test::CorpusDrawings();
  // The comparison needs real drawings; with an empty corpus the test ends here.
  if (corpus.empty()) return;
  test::Scenario s;
  s.WriteSettings({"PAPER=A4", "PRINTER=NEC"});
  for (const fs::path& d : corpus) s.Write("plans/" + d.filename().string(), test::ReadFile(d));
  std::map<std::string, std::string> outputs[2];
  std::string lines[2];
  // Round 0 uses eight jobs and round 1 a single one, each with a folder of its own, out8/ or
  // out1/. Within a round the first run joins all drawings in one printer file, where the order
  // matters, and the second writes separate SVG files and the planes.
  for (int k = 0; k < 2; ++k) {
    const std::string jobs = k == 0 ? "8" : "1";
    const std::string out = "out" + jobs + "/";
    fs::create_directories(s.dir() / out);
    for (const std::vector<std::string>& to :
         {std::vector<std::string>{"--to=" + out + "all.prn"},
          std::vector<std::string>{"--to=" + out + "svg/", "--format=svg",
                                   "--plane=" + out + "planes"}}) {
      std::vector<std::string> args = {"print", "-j", jobs};
      args.insert(args.end(), to.begin(), to.end());
      args.push_back("plans");
      const test::BatchRun run = test::RunBatchIn(s.dir(), args);
      // Some corpus drawings may fail, which is fine as long as both rounds agree. Any other exit
      // code means the run itself went wrong, and comparing would prove nothing.
      ASSERT_TRUE(run.exitCode == batch::kExitAllDone || run.exitCode == batch::kExitSomeFailed)
          << run.err;
      // The lines name the outputs of their own run.
      std::string text = run.out;
      // Turns "out8/" or "out1/" into "out/", so that the lines of both rounds can be equal. The
      // search restarts from the beginning each time and still ends, because the replacement does
      // not contain the text sought.
      for (size_t at; (at = text.find(out)) != std::string::npos;)
        text.replace(at, out.size(), "out/");
      lines[k] += text;
    }
    outputs[k] = Tree(s.dir() / out);
  }
  // Guards the comparison below against passing on two nearly empty folders.
  EXPECT_GT(outputs[0].size(), 2u);
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(lines[0], lines[1]);
}

// A drawing of about `megabytes` MB: a header, then lines.
std::string LargeDrawing(int megabytes) {
  std::string d = Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "0.0", " 20",
                         "0.0", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"});
  // Shifting by 20 multiplies by 1 MiB: 48 gives 50,331,648 bytes. The size is tested before each
  // entity, so the drawing ends up slightly over it, by part of a line entity and the closing
  // records.
  const size_t size = static_cast<size_t>(megabytes) << 20;
  for (int i = 0; d.size() < size; ++i) {
    // The two periods differ, so the coordinates vary along the file: entity 1000 has x back at 0
    // but y at 223. Nothing is random, so every call gives the same bytes.
    const std::string x = std::to_string(i % 1000), y = std::to_string(i % 777);
    d += Lines({"  0", "LINE", "  8", "0", " 10", x, " 20", y, " 11", y, " 21", x});
  }
  return d + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

// In place and into another folder: the corrected drawing of the drawing in progress goes, the
// drawings' folder stays as it was (but for the .ORG of the one corrected in place).
TEST(BatchInterrupt, SigintDuringACorrectionLeavesTheDrawingAsItWas) {
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "into another folder");
    test::Scenario s;
    s.WriteSettings({"PAPER=A3"});
    // Large enough for the correction to take a while, which leaves time to notice the hidden file
    // and send the signal before it is done.
    const std::string big = LargeDrawing(48);
    s.Write("d/A.DXF", GoodDrawing());
    s.Write("d/BIG.DXF", big);
    s.Write("d/C.DXF", GoodDrawing());
    // With one job the three drawings have definite states at the interrupt: A.DXF done, BIG.DXF
    // in progress, C.DXF not started.
    std::vector<std::string> args = {"fix-area", "--json", "-j", "1", "d"};
    // Goes in after the job name, which has to stay the first argument.
    if (!inPlace) args.insert(args.begin() + 1, "--out=o");
    // The hidden file appears in the folder that receives the result. The folder o does not exist
    // until the run makes it, so the listing below takes an error code and finds nothing until
    // then, instead of throwing.
    const fs::path written = s.dir() / (inPlace ? "d" : "o");
    test::BatchProcess batch(s.dir(), args);
    // The interrupt comes while the large corrected drawing is being written (its hidden file
    // there).
    bool writing = false;
    // Up to 60,000 rounds with a pause of 1 ms, so the test gives up after a minute or somewhat
    // more if no writing is seen.
    for (int i = 0; i < 60000 && !writing; ++i) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(written, ec)) {
        const std::string name = e.path().filename().string();
        // A hidden file may go between the listing and its size: it is not the one written.
        const uintmax_t size = name.rfind(".mizaro-", 0) == 0 ? e.file_size(ec) : 0;
        // More than 1 MiB can only belong to BIG.DXF, as the other drawings are a few hundred
        // bytes. A small hidden file from the correction of A.DXF must not set off the signal too
        // early.
        if (!ec && size > (1 << 20)) writing = true;
      }
      if (!writing) usleep(1000);
    }
    ASSERT_TRUE(writing) << "the correction never began to write";
    // As a terminal's Ctrl-C: the whole process group.
    ASSERT_EQ(kill(-batch.pid(), SIGINT), 0);
    const test::BatchRun run = batch.Wait();
    // The run handles the signal and exits by itself; an end by the signal would show as 130.
    EXPECT_EQ(run.exitCode, batch::kExitSomeFailed) << run.err;
    const auto lines = JsonByDrawing(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(JsonField(lines.at("d/A.DXF"), "status"), "ok");
    EXPECT_EQ(JsonField(lines.at("d/BIG.DXF"), "status"), "interrupted");
    EXPECT_EQ(JsonField(lines.at("d/C.DXF"), "status"), "skipped");
    if (inPlace) {
      // The exact set rules out both a leftover hidden file and a BIG.ORG, while A.ORG shows that
      // the finished correction stands.
      EXPECT_EQ(Names(s.dir() / "d"),
                (std::set<std::string>{"A.DXF", "A.ORG", "BIG.DXF", "C.DXF"}));
    } else {
      EXPECT_EQ(Names(s.dir() / "d"), (std::set<std::string>{"A.DXF", "BIG.DXF", "C.DXF"}));
      EXPECT_EQ(Names(s.dir() / "o"), (std::set<std::string>{"A.DXF"}));
    }
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 48 MB.
    EXPECT_TRUE(test::ReadFile(s.dir() / "d/BIG.DXF") == big);
    EXPECT_EQ(test::ReadFile(s.dir() / "d/C.DXF"), GoodDrawing());
  }
}

TEST(BatchNames, OutputsCarryTheDrawingsHostName) {
  // A name with a character Shift JIS lacks is reached through its 8.3 alias.
  const std::vector<std::string> kDrawings = {"Floor Plan.dxf", "plan.dxf", "a.b.dxf",
                                              "\xE5\x9B\xB3\xE9\x9D\xA2.dxf",  // 図面
                                              "caf\xC3\xA9.dxf"};              // café
  struct {
    std::vector<std::string> args;
    // The last drawing shows which outputs use the alias: its report and its corrected copy in
    // another folder are named CAF_~1, while its .ORG and its printer file keep the host name. In
    // "a.b.dxf" only the last extension is replaced, giving "a.b.HED".
    std::set<std::string> plans;  // the folder of the drawings afterwards
    std::set<std::string> out;    // the other folder
  } kCases[] = {
      {{"report", "plans"},
       {"Floor Plan.dxf", "Floor Plan.HED", "plan.dxf", "plan.HED", "a.b.dxf", "a.b.HED",
        "\xE5\x9B\xB3\xE9\x9D\xA2.dxf", "\xE5\x9B\xB3\xE9\x9D\xA2.HED", "caf\xC3\xA9.dxf",
        "CAF_~1.HED"},
       {}},
      // Corrected into another folder, the drawings stay as they are.
      {{"fix-area", "--out=out", "plans"},
       {"Floor Plan.dxf", "plan.dxf", "a.b.dxf", "\xE5\x9B\xB3\xE9\x9D\xA2.dxf", "caf\xC3\xA9.dxf"},
       {"Floor Plan.dxf", "plan.dxf", "a.b.dxf", "\xE5\x9B\xB3\xE9\x9D\xA2.dxf", "CAF_~1.DXF"}},
      {{"fix-entities", "plans"},
       {"Floor Plan.dxf", "Floor Plan.ORG", "plan.dxf", "plan.ORG", "a.b.dxf", "a.b.ORG",
        "\xE5\x9B\xB3\xE9\x9D\xA2.dxf", "\xE5\x9B\xB3\xE9\x9D\xA2.ORG", "caf\xC3\xA9.dxf",
        "caf\xC3\xA9.ORG"},
       {}},
      {{"print", "--printer=LIPS", "--to=out/", "--format=prn", "plans"},
       {"Floor Plan.dxf", "plan.dxf", "a.b.dxf", "\xE5\x9B\xB3\xE9\x9D\xA2.dxf", "caf\xC3\xA9.dxf"},
       {"Floor Plan.prn", "plan.prn", "a.b.prn", "\xE5\x9B\xB3\xE9\x9D\xA2.prn",
        "caf\xC3\xA9.prn"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.front());
    test::Scenario s;
    s.WriteSettings({"PAPER=A3"});
    for (const std::string& d : kDrawings) s.Write("plans/" + d, GoodDrawing());
    // Made beforehand for all cases, since Names needs the folder even when the job writes nothing
    // there.
    fs::create_directories(s.dir() / "out");
    const test::BatchRun run = test::RunBatchIn(s.dir(), c.args);
    EXPECT_EQ(run.exitCode, batch::kExitAllDone) << run.out << run.err;
    EXPECT_EQ(Names(s.dir() / "plans"), c.plans);
    EXPECT_EQ(Names(s.dir() / "out"), c.out);
  }
}

TEST(BatchLines, OneLinePerDrawingInTheOrderNamed) {
  test::Scenario s;
  s.WriteSettings({"PAPER=A3"});
  s.Write("d/b.dxf", GoodDrawing());
  // Written after b.dxf but expected before it: the drawings of a folder come in order of name,
  // whatever the order they were made in. The text file beside them is passed over, and the
  // extension counts in capitals too.
  s.Write("d/A.DXF", NoHeaderDrawing());
  s.Write("d/notes.txt", "not a drawing");
  s.Write("c.dxf", GoodDrawing());
  // The file named first stays ahead of the folder's drawings. The slash after d makes no
  // difference to the names printed, as the second run without it shows.
  const test::BatchRun text = test::RunBatchIn(s.dir(), {"report", "--out=r", "c.dxf", "d/"});
  EXPECT_EQ(text.exitCode, batch::kExitSomeFailed);
  EXPECT_EQ(
      text.out,
      "c.dxf: ok: wrote r/c.HED\n"
      "d/A.DXF: error: " +
          ToUtf8("この図面にはヘッダーセクションが存在しないので、この処理は実行できません。") +
          " (the drawing has no HEADER section); wrote r/A.HED (empty)\n"
          "d/b.dxf: ok: wrote r/b.HED\n");
  // With --quiet only the failed drawing keeps its line. Its report file was created before the
  // missing header was noticed, so r/A.HED appears under both "written" and "empty".
  const test::BatchRun quiet =
      test::RunBatchIn(s.dir(), {"report", "--out=r", "--quiet", "--json", "c.dxf", "d"});
  EXPECT_EQ(quiet.exitCode, batch::kExitSomeFailed);
  EXPECT_EQ(
      quiet.out,
      "{\"drawing\":\"d/A.DXF\",\"status\":\"error\",\"error\":null,\"message\":\"" +
          ToUtf8("この図面にはヘッダーセクションが存在しないので、この処理は実行できません。") +
          "\",\"gloss\":\"the drawing has no HEADER section\",\"line\":null,\"cause\":null,"
          "\"file\":null,\"hint\":null,\"written\":[\"r/A.HED\"],\"empty\":[\"r/A.HED\"],"
          "\"page\":null}\n");
  // Failures of single drawings belong to standard output; standard error stays empty in both
  // runs.
  EXPECT_EQ(text.err + quiet.err, "");
}

TEST(BatchPrint, OnePdfPagePerDrawingThatPrintedAndPrinterBytesInTheOrderNamed) {
  test::Scenario s;
  s.WriteSettings({"PAPER=A4", "PRINTER=NEC"});
  s.Write("d/a.dxf", GoodDrawing());
  // Every point at one place: the plot transform divides by a scale of 0 (error 11).
  s.Write("d/b.dxf", Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8",
                            "0",   " 10",     "1.0", " 20",      "1.0", " 11",  "1.0",
                            " 21", "1.0",     "  0", "ENDSEC",   "  0", "EOF"}));
  s.Write("d/c.dxf", NoHeaderDrawing());
  const test::BatchRun pdf = test::RunBatchIn(s.dir(), {"print", "--json", "--to=all.pdf", "d"});
  EXPECT_EQ(pdf.exitCode, batch::kExitSomeFailed) << pdf.err;
  const auto lines = JsonByDrawing(pdf.out);
  // Pages count from 1, and a drawing that fails takes no number: b.dxf has null and c.dxf follows
  // directly with 2.
  EXPECT_EQ(JsonField(lines.at("d/a.dxf"), "page"), "1");
  EXPECT_EQ(JsonField(lines.at("d/b.dxf"), "error"), "11");
  EXPECT_EQ(JsonField(lines.at("d/b.dxf"), "page"), "null");
  EXPECT_EQ(JsonField(lines.at("d/c.dxf"), "page"), "2");
  // The pages are those each drawing gets on its own, joined in the order of the drawings.
  const test::PdfDocument document = test::ReadPdf(test::ReadFile(s.dir() / "all.pdf"));
  ASSERT_TRUE(document.ok) << document.why;
  ASSERT_EQ(document.pages.size(), 2u);
  EXPECT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=pages/", "d"}).exitCode,
            batch::kExitSomeFailed);
  // The page index counts from 0, so page 2 of the JSON line is index 1 here. There is no pair for
  // b.dxf, which has no page.
  for (const auto& [page, name] : {std::pair(0, "a.pdf"), std::pair(1, "c.pdf")}) {
    const test::PdfDocument alone = test::ReadPdf(test::ReadFile(s.dir() / "pages" / name));
    ASSERT_TRUE(alone.ok && alone.pages.size() == 1) << name << alone.why;
    EXPECT_EQ(document.pages[page].mediaBox, alone.pages[0].mediaBox) << name;
    EXPECT_TRUE(document.pages[page].content == alone.pages[0].content) << name;
    // Two blank pages would also be equal, so each must contain strokes.
    EXPECT_FALSE(test::StrokesOf(alone.pages[0].content).empty()) << name;
  }

  // The printer bytes of the drawings that printed, one job after the other, as --to=DIR has
  // them one by one; a second run appends.
  for (int run = 0; run < 2; ++run) {
    // b.dxf fails in each of these runs, so this exit code is the expected one even though the
    // other two drawings print.
    EXPECT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=all.prn", "d"}).exitCode,
              batch::kExitSomeFailed);
  }
  EXPECT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=each/", "--format=prn", "d"}).exitCode,
            batch::kExitSomeFailed);
  const std::string a = test::ReadFile(s.dir() / "each/a.prn");
  const std::string c = test::ReadFile(s.dir() / "each/c.prn");
  // The failed drawing leaves no file behind, not even an empty one.
  EXPECT_EQ(Names(s.dir() / "each"), (std::set<std::string>{"a.prn", "c.prn"}));
  // The literal is split because a hex escape takes every hex digit after it: written in one
  // piece, the c and the 1 would be read as part of the escape.
  EXPECT_EQ(a.rfind("\x1b"
                    "c1",
                    0),
            0u)
      << test::Hex(a.substr(0, 8));
  // Each run adds a then c with nothing between them, and the second run continues after the first
  // instead of replacing it.
  EXPECT_TRUE(test::ReadFile(s.dir() / "all.prn") == a + c + a + c);
}

TEST(BatchAll, TheAreaCorrectionOfADrawingThatDrawsNothingIsAnError) {
  // With --entities=all a drawing whose only entity is invisible has no area to correct to: the
  // error of the program's error handler, the drawing as it was.
  test::Scenario s;
  s.WriteSettings({"PAPER=A3"});
  // Code 60 with value 1 is what makes the line invisible. The header is present, so the failure
  // cannot come from a missing one.
  const std::string drawing =
      Lines({"  0", "SECTION", "  2", "HEADER",  "  9", "$EXTMIN",  " 10", "0.0",  " 20", "0.0",
             "  0", "ENDSEC",  "  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", " 60", "1",
             " 10", "1.0",     " 20", "2.0",     "  0", "ENDSEC",   "  0", "EOF"});
  s.Write("d/empty.dxf", drawing);
  const test::BatchRun run =
      test::RunBatchIn(s.dir(), {"fix-area", "--entities=all", "--json", "d/empty.dxf"});
  EXPECT_EQ(run.exitCode, batch::kExitSomeFailed) << run.err;
  // A single drawing gives a single JSON line, so the whole output can be searched as that line.
  EXPECT_EQ(JsonField(run.out, "status"), "error") << run.out;
  EXPECT_EQ(JsonField(run.out, "error"), "5") << run.out;
  EXPECT_NE(run.out.find("\"written\":[]"), std::string::npos) << run.out;
  // One comparison covers both the unchanged bytes and the absence of any .ORG or hidden file.
  EXPECT_EQ(Tree(s.dir() / "d"), (std::map<std::string, std::string>{{"empty.dxf", drawing}}));
}

TEST(BatchAll, CharactersDrawnAsBoxesAreNoted) {
  // As the program notes them when it ends: a character of the Shift JIS user-defined area has
  // no glyph; the old codes %%127 to %%129 are signs the font has.
  const struct {
    // The second text puts digits right after the codes: %%127 then 30, %%129 then 1. Exactly
    // three digits must be taken as the code, or the characters would be misread.
    const char* text;
    const char* note;  // empty: none
  } kCases[] = {
      {"A\xF0\x40", "mizaro-batch: d/t.dxf: hard copy of D:\\t.dxf: 1 character drawn as a box: "},
      {"%%12730%%128%%1291", ""},
  };
  for (const auto& c : kCases) {
    test::Scenario s;
    s.WriteSettings({"PAPER=A3", "PRINTER=NEC"});
    s.Write("d/t.dxf", Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "TEXT", " 10", "0", " 20",
                              "0", " 40", "1", "  1", c.text, "  0", "ENDSEC", "  0", "EOF"}));
    const test::BatchRun run = test::RunBatchIn(
        s.dir(), {"print", "--entities=all", "--to=each/", "--format=prn", "d/t.dxf"});
    // A character drawn as a box is worth a note but is not a failure.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string note = c.note;
    if (note.empty()) {
      EXPECT_EQ(run.err, "") << c.text;
    } else {
      // Only the beginning of the note is fixed here; the line count then makes sure there is a
      // single note.
      EXPECT_EQ(run.err.rfind(note, 0), 0u) << run.err;
      EXPECT_EQ(test::SplitLines(run.err).size(), 1u) << run.err;
    }
  }
}

TEST(BatchUsage, BadUsageSaysWhyAndWritesNothing) {
  struct {
    // Each row runs in a fresh folder with the files made in the loop below, so a row may name d,
    // e, empty or nopaper.set.
    std::vector<std::string> args;
    std::string says;  // in standard error (UTF-8)
  } kCases[] = {
      {{}, "no job"},
      {{"frob", "d"}, "unknown job 'frob'"},
      {{"report"}, "no drawings"},
      {{"report", "--bogus", "d"}, "unknown option '--bogus'"},
      {{"report", "--paper=A5", "d"}, "bad paper 'A5'"},
      {{"report", "-j", "0", "d"}, "bad job count '0'"},
      {{"report", "--text-len=ten", "d"}, "expected a whole number"},
      {{"report", "--to=x.pdf", "d"}, "--to is for print"},
      {{"fix-area", "--plane=p", "d"}, "--plane is for print"},
      {{"print", "d"}, "print writes nothing"},
      {{"print", "--format=svg", "--plane=p", "d"}, "--format needs --to"},
      {{"print", "--to=a.pdf", "--paper=A5", "d"}, "bad paper 'A5'"},
      {{"print", "--to=a.pdf", "--scale=1/100", "d"}, "bad --scale '1/100'"},
      {{"print", "--to=a.pdf", "--margin=200", "d"}, "MARGIN=200 leaves no room"},
      {{"report", "--overwrite", "d"}, "--overwrite is for the fix jobs"},
      {{"check", "--out=o", "d"}, "check writes nothing"},
      {{"report", "--settings=d", "d"}, "--settings=d: a folder"},
      {{"print", "--out=o", "--plane=p", "d"}, "--out is for report and the fix jobs"},
      {{"report", "nosuch"}, "nosuch: no such file or folder"},
      {{"report", "empty"}, "no drawings found"},
      {{"report", "d/noext"}, "a drawing needs an extension"},
      {{"report", "--out=o", "d/x.dxf", "e/x.dxf"}, "d/x.dxf and e/x.dxf would both write"},
      {{"report", "--settings=nosuch.set", "d"}, "--settings=nosuch.set: no such file"},
      {{"report", "--out=new/deeper", "--settings=nopaper.set", "d"},
       "nopaper.set: " + ToUtf8("環境変数を確認して下さい。プログラムを終了します。")},
      {{"report", "--text-len=70000", "d"}, "MIZARO.SET: error 6: "},
      {{"print", "--printer=NUL", "--to=a.prn", "d"}, "--to: no printer job is made"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.says);
    test::Scenario s;
    s.WriteSettings({"PAPER=A3"});
    // Has no PAPER, so the run must refuse it with the program's own settings message.
    s.Write("nopaper.set", "DXFPATH=C:\\\r\n");
    s.Write("d/x.dxf", GoodDrawing());
    s.Write("d/noext", GoodDrawing());
    // Same name as the drawing in d: sent to one output folder, both reports would be x.HED.
    s.Write("e/x.dxf", GoodDrawing());
    fs::create_directories(s.dir() / "empty");
    const auto before = Tree(s.dir());
    // Tree sees files only. This second listing catches a folder made too early, such as "new" in
    // the row with --out=new/deeper.
    const auto paths = Everything(s.dir());
    const test::BatchRun run = test::RunBatchIn(s.dir(), c.args);
    EXPECT_EQ(run.exitCode, batch::kExitUsage);
    // Looks for the telling part only, so the wording around it may change.
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Tree(s.dir()), before);
    EXPECT_EQ(Everything(s.dir()), paths);
  }
}

}  // namespace
}  // namespace mz
