// mizaro-batch on a user's own folder: today's defaults without a settings file, outcomes of
// their own for what is no drawing or draws nothing, errors that say where and why, the
// drawings' folder left alone by corrections into another, the dry run, the print targets by
// their extension, and the pages as a set (the PDF's title, outline and label).
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "batch/runner.hpp"
#include "plotter/plot_stream.hpp"
#include "tests/batch/batch_run.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::JsonField;
using test::Lines;
using test::Tree;

// A header declaring 0,0 to 420,297, then the entities' groups given.
std::string Drawing(const std::vector<std::string>& entities) {
  std::vector<std::string> lines = {"  0", "SECTION", "  2", "HEADER",  "  9", "$EXTMIN",
                                    " 10", "0.0",     " 20", "0.0",     "  9", "$EXTMAX",
                                    " 10", "420.0",   " 20", "297.0",   "  0", "ENDSEC",
                                    "  0", "SECTION", "  2", "ENTITIES"};
  lines.insert(lines.end(), entities.begin(), entities.end());
  lines.insert(lines.end(), {"  0", "ENDSEC", "  0", "EOF"});
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> Line(double x1, double y1, double x2, double y2) {
  return {"  0", "LINE",
          "  8", "0",
          " 10", std::to_string(x1),
          " 20", std::to_string(y1),
          " 11", std::to_string(x2),
          " 21", std::to_string(y2)};
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The JSON lines of a run, by drawing.
std::map<std::string, std::string> ByDrawing(const std::string& out) {
  std::map<std::string, std::string> lines;
  for (const std::string& l : test::SplitLines(out)) lines[JsonField(l, "drawing")] = l;
  return lines;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(BatchFirstContact, TodaysDefaultsWithoutSettingsAndTheFileAsReadWithOne) {
  test::Scenario s;
  s.Write("plans/a.dxf", Drawing(Line(10, 20, 110, 70)));
  // Today's reading: an arc alone, which the old one cannot print (error 5).
  s.Write("plans/arc.dxf", Drawing({"  0", "ARC", "  8", "0", " 10", "50", " 20", "50", " 40", "20",
                                    " 50", "0", " 51", "90"}));
  const std::string here = fs::canonical(s.dir()).string();
  const test::BatchRun report = test::RunBatchIn(s.dir(), {"report", "plans"});
  EXPECT_EQ(report.exitCode, batch::kExitAllDone) << report.out << report.err;
  EXPECT_EQ(report.err, "mizaro-batch: no MIZARO.SET in " + here +
                            ": today's defaults: PAPER=A3, PRINTER=NEC, ENTITIES=ALL (a "
                            "MIZARO.SET there or --settings=FILE is read in their place)\n");
  const test::BatchRun print =
      test::RunBatchIn(s.dir(), {"print", "--paper=A4", "--to=p.pdf", "plans"});
  EXPECT_EQ(print.exitCode, batch::kExitAllDone) << print.out << print.err;
  EXPECT_NE(print.err.find("today's defaults: PRINTER=NEC, ENTITIES=ALL ("), std::string::npos)
      << print.err;
  EXPECT_EQ(s.Read("p.pdf").rfind("%PDF-", 0), 0u);
  EXPECT_EQ(test::RunBatchIn(s.dir(), {"report", "--quiet", "plans"}).err, "");
  EXPECT_FALSE(fs::exists(s.dir() / "MIZARO.SET"));

  // With a settings file, that file and the options only, as ever.
  s.WriteSettings({"PAPER=A4", "PRINTER=NUL"});
  const test::BatchRun read = test::RunBatchIn(s.dir(), {"print", "--to=q.pdf", "plans"});
  EXPECT_EQ(read.exitCode, batch::kExitUsage);
  EXPECT_EQ(read.err.find("today's defaults"), std::string::npos) << read.err;
  EXPECT_NE(read.err.find("no printer job is made with PRINTER=NUL"), std::string::npos);
  const test::BatchRun old =
      test::RunBatchIn(s.dir(), {"print", "--printer=NEC", "--to=q.pdf", "plans/arc.dxf"});
  EXPECT_EQ(old.exitCode, batch::kExitSomeFailed);
  EXPECT_EQ(old.out.rfind("plans/arc.dxf: error 5", 0), 0u) << old.out;
}

TEST(BatchOutcomes, NoJobRunsOnWhatIsNoDrawing) {
  std::mt19937 random(7);
  std::string bytes(300, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const struct {
    const char* name;
    std::string bytes;
    const char* why;
  } kFiles[] = {
      {"empty.dxf", "", "the file is empty"},
      {"blank.dxf", "\r\n  \r\n", "the file is empty"},
      {"notes.dxf", "Meeting notes\r\n1. plans\r\n", "line 1 is no group code: 'Meeting notes'"},
      {"random.dxf", bytes, "line 1 is no group code: '"},
      {"later.dxf", Lines({"  0", "SECTION", "  2", "HEADER", "x"}),
       "line 5 is no group code: 'x'"},
      {"binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "a binary DXF drawing"},
      {"drawing.dxf", "AC1015\0\0\0", "a DWG drawing"},
  };
  for (const char* job : {"report", "fix-entities", "fix-area", "print", "check"}) {
    SCOPED_TRACE(job);
    test::Scenario s;
    for (const auto& f : kFiles) s.Write(std::string("d/") + f.name, f.bytes);
    const auto before = Tree(s.dir());
    std::vector<std::string> args = {job, "--json", "d"};
    if (std::string(job) == "print") args.insert(args.begin() + 1, "--to=p.pdf");
    const test::BatchRun run = test::RunBatchIn(s.dir(), args);
    EXPECT_EQ(run.exitCode, batch::kExitSomeFailed) << run.err;
    const auto lines = ByDrawing(run.out);
    for (const auto& f : kFiles) {
      const std::string& line = lines.at(std::string("d/") + f.name);
      EXPECT_EQ(JsonField(line, "status"), "not-a-drawing") << line;
      EXPECT_EQ(JsonField(line, "gloss").rfind(f.why, 0), 0u) << line;
      EXPECT_EQ(JsonField(line, "written"), "[]") << line;
    }
    EXPECT_EQ(Tree(s.dir()), before);
  }
  test::Scenario s;
  s.Write("empty.dxf", "");
  EXPECT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=p.pdf", "empty.dxf"}).out,
            "empty.dxf: not a DXF drawing: the file is empty\n");
}

TEST(BatchOutcomes, NothingToDrawAndWhatTodaysReadingWouldPrint) {
  test::Scenario s;
  s.Write("d/blank.dxf", Drawing({}));
  s.Write("d/line.dxf", Drawing(Line(10, 20, 110, 70)));
  s.Write("d/arc.dxf", Drawing({"  0", "ARC", "  8", "0", " 10", "50", " 20", "50", " 40", "20",
                                " 50", "0", " 51", "90"}));
  // A text alone: the old reading measures no extent (a scale of 0, error 11).
  s.Write("d/text.dxf",
          Drawing({"  0", "TEXT", "  8", "0", " 10", "5", " 20", "5", " 40", "2.5", "  1", "A"}));
  // Today's reading (the defaults): the blank drawing puts nothing on the paper, the others do.
  const test::BatchRun all = test::RunBatchIn(s.dir(), {"print", "--json", "--to=all.pdf", "d"});
  EXPECT_EQ(all.exitCode, batch::kExitSomeFailed);
  auto lines = ByDrawing(all.out);
  EXPECT_EQ(JsonField(lines.at("d/blank.dxf"), "status"), "nothing-to-draw");
  EXPECT_EQ(JsonField(lines.at("d/blank.dxf"), "gloss"),
            "nothing of the drawing reached the paper");
  EXPECT_EQ(JsonField(lines.at("d/blank.dxf"), "page"), "null");
  for (const char* ok : {"d/line.dxf", "d/arc.dxf", "d/text.dxf"}) {
    EXPECT_EQ(JsonField(lines.at(ok), "status"), "ok") << lines.at(ok);
  }
  // On the screen alone, the plane decides.
  const test::BatchRun plane =
      test::RunBatchIn(s.dir(), {"print", "--printer=NUL", "--plane=planes", "d/blank.dxf"});
  EXPECT_EQ(plane.out, "d/blank.dxf: nothing to draw: nothing of the drawing reached the paper\n");
  EXPECT_FALSE(fs::exists(s.dir() / "planes/blank.png"));

  // The old reading: what fails or draws nothing says when today's reading prints it.
  s.WriteSettings({"PAPER=A3", "PRINTER=NEC"});
  const test::BatchRun old = test::RunBatchIn(s.dir(), {"print", "--json", "--to=old.pdf", "d"});
  lines = ByDrawing(old.out);
  const struct {
    const char* drawing;
    const char* status;
    const char* error;
    const char* hint;
  } kOld[] = {
      {"d/arc.dxf", "error", "5", "prints with --entities=all"},
      {"d/text.dxf", "error", "11", "prints with --entities=all"},
      {"d/line.dxf", "ok", "null", ""},
      {"d/blank.dxf", "nothing-to-draw", "null", ""},
  };
  for (const auto& c : kOld) {
    SCOPED_TRACE(c.drawing);
    const std::string& line = lines.at(c.drawing);
    EXPECT_EQ(JsonField(line, "status"), c.status) << line;
    EXPECT_EQ(JsonField(line, "error"), c.error) << line;
    EXPECT_EQ(JsonField(line, "hint"), *c.hint ? c.hint : "null") << line;
  }
  const test::BatchRun text = test::RunBatchIn(s.dir(), {"print", "--to=old.pdf", "d/text.dxf"});
  EXPECT_EQ(text.out.find("; prints with --entities=all\n"), text.out.size() - 29) << text.out;
}

TEST(BatchErrors, TheLineTheReadingStoodAtAndTheHostsReason) {
  // Line 14 holds a number beyond the double range; the second drawing ends inside its header.
  const std::string overflow =
      Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "0",      " 20", "0",
             "  9", "$EXTMAX", " 10", "1E999",  " 20", "5",       "  0", "ENDSEC", "  0", "EOF"});
  const std::string cut =
      Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "0", " 20", "0"});
  test::Scenario s;
  s.Write("d/overflow.dxf", overflow);
  s.Write("d/cut.dxf", cut);
  const test::BatchRun text = test::RunBatchIn(s.dir(), {"report", "d"});
  const std::vector<std::string> lines = test::SplitLines(text.out);
  ASSERT_EQ(lines.size(), 2u) << text.out;
  EXPECT_EQ(lines[0].rfind("d/cut.dxf: error 62 at line 10: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("d/overflow.dxf: error 6 at line 14: ", 0), 0u) << lines[1];
  const test::BatchRun json = test::RunBatchIn(s.dir(), {"report", "--json", "d/overflow.dxf"});
  EXPECT_EQ(JsonField(json.out, "line"), "14") << json.out;
  // A failure before the drawing's first byte was read names no line.
  fs::create_directories(s.dir() / "r/cut.HED");
  const test::BatchRun out = test::RunBatchIn(s.dir(), {"report", "--out=r", "d/cut.dxf"});
  EXPECT_EQ(out.out.rfind("d/cut.dxf: error 75: ", 0), 0u) << out.out;

  // The host's reason: a folder the host will not let anything be written in (an immutable
  // folder; where the file system has no such flag, this part is not tried).
  s.Write("ro/a.dxf", Drawing(Line(1, 2, 3, 4)));
  if (std::system(("chattr +i '" + (s.dir() / "ro").string() + "' 2>/dev/null").c_str()) != 0) {
    return;
  }
  const test::BatchRun refused = test::RunBatchIn(s.dir(), {"fix-area", "--json", "ro"});
  std::system(("chattr -i '" + (s.dir() / "ro").string() + "'").c_str());
  EXPECT_EQ(JsonField(refused.out, "error"), "70") << refused.out;
  EXPECT_EQ(JsonField(refused.out, "cause"), "Operation not permitted") << refused.out;
  EXPECT_EQ(JsonField(refused.out, "line"), "null") << refused.out;
}

TEST(BatchSources, CorrectionsIntoAnotherFolderLeaveTheDrawingsAlone) {
  for (const char* job : {"fix-entities", "fix-area"}) {
    SCOPED_TRACE(job);
    test::Scenario s;
    s.Write("plans/a.dxf", Drawing(Line(-5, 5, 500, 300)));
    s.Write("plans/Floor Plan.dxf", Drawing(Line(1, 2, 3, 4)));
    const auto plans = Tree(s.dir() / "plans");
    const test::BatchRun first = test::RunBatchIn(s.dir(), {job, "--out=fixed/", "plans"});
    EXPECT_EQ(first.exitCode, batch::kExitAllDone) << first.out << first.err;
    EXPECT_EQ(first.out,
              "plans/Floor Plan.dxf: ok: wrote fixed/Floor Plan.dxf\n"
              "plans/a.dxf: ok: wrote fixed/a.dxf\n");
    EXPECT_EQ(Tree(s.dir() / "plans"), plans);  // byte for byte, name for name
    const auto fixed = Tree(s.dir() / "fixed");
    EXPECT_EQ(Names(s.dir() / "fixed"), (std::set<std::string>{"Floor Plan.dxf", "a.dxf"}));

    // Again: the corrected drawings stand there, and each line names the one in the way.
    s.Write("fixed/a.dxf", "mine");
    const test::BatchRun again = test::RunBatchIn(s.dir(), {job, "--out=fixed/", "plans"});
    EXPECT_EQ(again.exitCode, batch::kExitSomeFailed);
    const std::vector<std::string> lines = test::SplitLines(again.out);
    ASSERT_EQ(lines.size(), 2u) << again.out;
    EXPECT_EQ(lines[1], "plans/a.dxf: error 58: " + test::ToUtf8("既にファイルが存在します") +
                            " (the file exists already: fixed/a.dxf)");
    EXPECT_EQ(s.Read("fixed/a.dxf"), "mine");
    const test::BatchRun replaced =
        test::RunBatchIn(s.dir(), {job, "--overwrite", "--out=fixed/", "plans"});
    EXPECT_EQ(replaced.exitCode, batch::kExitAllDone) << replaced.out;
    EXPECT_EQ(Tree(s.dir() / "fixed"), fixed);
    EXPECT_EQ(Tree(s.dir() / "plans"), plans);
  }
}

TEST(BatchSources, CorrectionsInPlaceKeepTheOrgAsTheMenusDo) {
  test::Scenario s;
  const std::string drawing = Drawing(Line(-5, 5, 500, 300));
  s.Write("plans/a.dxf", drawing);
  EXPECT_EQ(test::RunBatchIn(s.dir(), {"fix-area", "plans"}).out,
            "plans/a.dxf: ok: wrote plans/a.ORG, plans/a.dxf\n");
  EXPECT_EQ(s.Read("plans/a.ORG"), drawing);
  const std::string corrected = s.Read("plans/a.dxf");
  // The .ORG in the way is named; --overwrite never replaces it.
  for (const char* overwrite : {"--json", "--overwrite"}) {
    const test::BatchRun run =
        test::RunBatchIn(s.dir(), {"fix-area", "--json", overwrite, "--out=plans", "plans"});
    EXPECT_EQ(JsonField(run.out, "error"), "58") << run.out;
    EXPECT_EQ(JsonField(run.out, "file"), "plans/a.ORG") << run.out;
    EXPECT_EQ(s.Read("plans/a.ORG"), drawing);
    EXPECT_EQ(s.Read("plans/a.dxf"), corrected);
  }
}

TEST(BatchCheck, SaysWhatEachCorrectionWouldChangeAndWritesNothing) {
  test::Scenario s;
  s.WriteSettings({"PAPER=A3", "TEXTCUT=1", "TEXTLEN=4"});
  s.Write("d/a.dxf",
          Drawing(Joined({Line(10, 20, 110, 70),
                          Line(-5, 5, 500, 300),
                          Line(1, 1, 2, 400),
                          {"  0", "CIRCLE", "  8", "0", " 10", "410", " 20", "100", " 40", "20"},
                          {"  0", "TEXT", "  8", "0", " 10", "5", " 20", "5", " 40", "2.5", "  1",
                           "ABCDEFG"}})));
  const auto before = Tree(s.dir());
  const test::BatchRun json = test::RunBatchIn(s.dir(), {"check", "--json", "d"});
  EXPECT_EQ(json.exitCode, batch::kExitAllDone) << json.out << json.err;
  EXPECT_EQ(Tree(s.dir()), before);
  const std::string line = json.out;
  EXPECT_NE(line.find(R"("check":{"fix-entities":{"area":[0,0,420,297],"entitiesOutside":2,)"
                      R"("circlesOutside":1,"textsCut":1},"fix-area":{"area":[-5,1,500,400],)"
                      R"("header":[0,0,420,297]}})"),
            std::string::npos)
      << line;
  const test::BatchRun text = test::RunBatchIn(s.dir(), {"check", "d"});
  EXPECT_EQ(text.out,
            "d/a.dxf: ok: fix-entities: 2 entities and 1 circle outside the area 0,0 to 420,297, "
            "1 text cut; fix-area: the area becomes -5,1 to 500,400 (the header has 0,0 to "
            "420,297)\n");
  EXPECT_EQ(Tree(s.dir()), before);

  // What fix-area then writes is the area the check gave.
  ASSERT_EQ(test::RunBatchIn(s.dir(), {"fix-area", "--out=o", "d"}).exitCode, 0);
  const std::string corrected = s.Read("o/a.dxf");
  for (const char* variable :
       {"$EXTMIN\r\n 10\r\n-5\r\n 20\r\n 1\r\n", "$EXTMAX\r\n 10\r\n 500\r\n 20\r\n 400\r\n"}) {
    EXPECT_NE(corrected.find(variable), std::string::npos) << test::Hex(corrected.substr(0, 300));
  }
}

// A PNG page's ink: the number of pixels darker than mid-grey in a rectangle of pixels.
int64_t InkIn(const fs::path& png, int x0, int y0, int x1, int y1, int* width = nullptr,
              int* height = nullptr) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  int64_t ink = 0;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    if (width) *width = w;
    if (height) *height = h;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        if ((data[y * stride + x * 4] & 0xFF) < 128) ++ink;
      }
    }
  }
  cairo_surface_destroy(surface);
  return ink;
}

TEST(BatchPages, TheFormatFollowsTheExtension) {
  test::Scenario s;
  s.Write("d/a.dxf", Drawing(Line(10, 20, 110, 70)));
  s.Write("d/b.dxf", Drawing(Line(0, 0, 420, 297)));
  EXPECT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=one.svg", "d/a.dxf"}).out,
            "d/a.dxf: ok: wrote one.svg\n");
  EXPECT_NE(s.Read("one.svg").find("<svg"), std::string::npos);
  fs::create_directories(s.dir() / "out");
  EXPECT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=out/page.PNG", "d"}).out,
            "d/a.dxf: ok: wrote out/page-a.PNG\nd/b.dxf: ok: wrote out/page-b.PNG\n");
  EXPECT_EQ(Names(s.dir() / "out"), (std::set<std::string>{"page-a.PNG", "page-b.PNG"}));
  EXPECT_EQ(s.Read("out/page-b.PNG").substr(1, 3), "PNG");
  // --format wins over the extension.
  EXPECT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=x.svg", "--format=png", "d/a.dxf"}).exitCode,
            0);
  EXPECT_EQ(s.Read("x.svg").substr(1, 3), "PNG");
}

TEST(BatchPages, ThePdfNamesItsDrawingsAndTheLabelStandsBelowThePlot) {
  test::Scenario s;
  s.Write("d/a.dxf", Drawing(Line(0, 0, 420, 297)));
  s.Write("d/b.dxf", "not a drawing");
  s.Write("d/c.dxf", Drawing(Line(0, 0, 100, 297)));
  test::SetFileTime(s.dir() / "d/a.dxf", {2026, 12, 21, 12, 0, 0});
  ASSERT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=all.pdf", "d"}).exitCode, 1);
  const std::string pdf = s.Read("all.pdf");
  // The outline's entries and the document's title are PDF text strings: UTF-16 in hex.
  const auto text = [](const std::string& ascii) {
    std::string hex = "/Title <FEFF";
    char unit[8];
    for (char ch : ascii) {
      std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned char>(ch));
      hex += unit;
    }
    return hex + ">";
  };
  const size_t a = pdf.find(text("d/a.dxf")), c = pdf.find(text("d/c.dxf"));
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(c, std::string::npos);
  EXPECT_LT(a, c);
  EXPECT_EQ(pdf.find(text("d/b.dxf")), std::string::npos);
  EXPECT_NE(pdf.find(text("d")), std::string::npos);     // the document: the drawings as named
  EXPECT_NE(pdf.find("/Count 2\n"), std::string::npos);  // the outline's, and the pages'
  EXPECT_NE(pdf.find("/PageMode /UseOutlines"), std::string::npos);

  // The label, 2.5 mm high and 4 mm below the plot area, ending at its right edge: on A3 at
  // 150 dpi the area (350 x 275 mm) stands 35 mm from the sheet's sides and 11 mm from its
  // bottom, so the label's ink lies within x 200-385 mm, y from the sheet's bottom 3-11 mm.
  ASSERT_EQ(test::RunBatchIn(s.dir(), {"print", "--label", "--to=a.png", "d/a.dxf"}).exitCode, 0);
  ASSERT_EQ(test::RunBatchIn(s.dir(), {"print", "--to=plain.png", "d/a.dxf"}).exitCode, 0);
  const double k = 150 / 25.4;  // pixels per mm
  int w = 0, h = 0;
  const auto box = [&](const char* png, double x0, double y0, double x1, double y1) {
    return InkIn(s.dir() / png, static_cast<int>(x0 * k), static_cast<int>(h - y1 * k),
                 static_cast<int>(x1 * k), static_cast<int>(h - y0 * k), &w, &h);
  };
  box("a.png", 0, 0, 0, 0);  // the page's size
  EXPECT_EQ(w, 2481);
  EXPECT_GT(box("a.png", 250, 3, 385.5, 10.5), 500);
  EXPECT_EQ(box("plain.png", 250, 3, 385.5, 10.5), 0);
  EXPECT_EQ(box("a.png", 385.6, 0, 420, 10.8), box("plain.png", 385.6, 0, 420, 10.8));
  // "d/a.dxf  2026-12-21 12:00" in the glyph font: the date's digits reach the right end.
  EXPECT_GT(box("a.png", 380, 3, 385.5, 10.5), 10);
}

TEST(BatchReport, JsonHasTheHeaderAndTheReferenceScales) {
  test::Scenario s;
  s.Write("a.dxf", Lines({"  0", "SECTION",   "  2", "HEADER",  "  9", "$EXTMIN",  " 10", "0.0",
                          " 20", "0.0",       "  9", "$EXTMAX", " 10", "2400.5",   " 20", "1200",
                          "  9", "$TEXTSIZE", " 40", "2.5",     "  9", "$ANGBASE", " 50", "1D+1",
                          "  9", "$ANGDIR",   " 70", "1",       "  9", "$LIMMAX",  " 10", "841",
                          " 30", "0",         "  0", "ENDSEC",  "  0", "EOF"}));
  const test::BatchRun run = test::RunBatchIn(s.dir(), {"report", "--json", "a.dxf"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(R"("header":{"$EXTMIN":[0,0],"$EXTMAX":[2400.5,1200],"$TEXTSIZE":2.5,)"
                         R"("$ANGBASE":"1D+1","$ANGDIR":1,"$LIMMAX":[841,null]},)"
                         R"("scales":{"A0":2,"A1":2,"A2":4,"A3":5,"A4":8}})"),
            std::string::npos)
      << run.out;
  // The report itself as ever: Shift JIS with CR LF, the same scales.
  const std::string hed = s.Read("a.HED");
  EXPECT_NE(hed.find("\r\n"), std::string::npos);
  EXPECT_NE(test::ToUtf8(hed).find("1/  2   1/  2   1/  4   1/  5   1/  8"), std::string::npos)
      << test::ToUtf8(hed);
}

// The placement options, read off the printer stream the plotter reads: the plot area of the
// job start and where the drawing's corners land.
struct Placed {
  double width = 0, height = 0;                                     // the plot area
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;  // the segments' ends
};
Placed PlacedBy(const std::vector<std::string>& options, const std::string& drawing) {
  test::Scenario s;
  s.Write("a.dxf", drawing);
  std::vector<std::string> args = {"print", "--to=a.prn"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("a.dxf");
  const test::BatchRun run = test::RunBatchIn(s.dir(), args);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const ParsedPlot plot = ParsePlot(s.Read("a.prn"));
  Placed p;
  if (plot.jobs.size() != 1) {
    ADD_FAILURE() << plot.jobs.size() << " jobs";
    return p;
  }
  p.width = plot.jobs[0].info.width;
  p.height = plot.jobs[0].info.height;
  for (const PlotPrimitive& q : plot.jobs[0].primitives) {
    p.minX = std::min({p.minX, q.x1, q.x2});
    p.maxX = std::max({p.maxX, q.x1, q.x2});
    p.minY = std::min({p.minY, q.y1, q.y2});
    p.maxY = std::max({p.maxY, q.y1, q.y2});
  }
  return p;
}

TEST(BatchPlacement, EachOptionChangesItsPieceOfThePlotTransform) {
  // A tall drawing: its frame from (100, 100) to (300, 600) drawing units.
  const std::string tall = Drawing(Joined({Line(100, 100, 300, 100), Line(300, 100, 300, 600),
                                           Line(300, 600, 100, 600), Line(100, 600, 100, 100)}));
  const struct {
    std::vector<std::string> options;
    double width, height;           // the plot area
    double minX, minY, maxX, maxY;  // the frame on the paper
  } kCases[] = {
      // The program's own: fitted by the height, at the lower left corner.
      {{}, 35000, 27500, 0, 0, 11000, 27500},
      // Centred on the paper turned to portrait.
      {{"--place=centre"}, 27500, 35000, 6750, 0, 20750, 35000},
      // A fixed scale: 1 mm of paper for 100 drawing units (2 x 5 mm), at the corner.
      {{"--scale=1:100"}, 35000, 27500, 0, 0, 200, 500},
      {{"--scale=1:1", "--place=centre"}, 27500, 35000, 3750, -7500, 23750, 42500},
      // A margin of 10 mm: fitted into 330 x 255 mm, its corner at (10, 10) mm.
      {{"--margin=10"}, 35000, 27500, 1000, 1000, 11200, 26500},
      // A portrait paper of PAPER's size, and one of its own (the area 297/1.1 x 210/1.1 mm).
      {{"--paper=A4P"}, 17500, 27500, 0, 0, 11000, 27500},
      {{"--paper=297x210", "--place=centre"}, 27000, 19091, 9681.8, 0, 17318.2, 19091},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options.empty() ? "none" : c.options[0]);
    const Placed p = PlacedBy(c.options, tall);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_NEAR(p.minX, c.minX, 1);
    EXPECT_NEAR(p.minY, c.minY, 1);
    EXPECT_NEAR(p.maxX, c.maxX, 1);
    EXPECT_NEAR(p.maxY, c.maxY, 1);
  }
}

}  // namespace
}  // namespace mz
