// The PDF pages: where paper points, circles and arcs land on the page and with what pen, a page
// written to its file while it is drawn, documents joined and saved page by page, the title and
// the outline; each read back by a reader of its own (tests/plotter/pdf_pages.hpp).
#include "plotter/pdf_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>

#include "plotter/plot_render.hpp"
#include "tests/plotter/pdf_pages.hpp"
#include "tests/plotter/plot_fixtures.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::kLipsA4Job;
using test::kLipsEnd;
using test::kLipsStart;
using test::kNecEnd;
using test::kNecJob;
using test::kNecStart;

constexpr double kPt = 72 / 25.4 / 100;  // points per paper unit

test::PdfDocument Draw(const fs::path& pdf, const std::string& stream) {
  PlotWriter writer(PlotOutput{pdf.string(), PlotFormat::kPdf, 150, 1, kDefaultMaxPages, ""});
  PlotParser parser(writer);
  parser.Feed(stream);
  parser.Finish();
  EXPECT_TRUE(writer.Finish());
  return test::ReadPdf(test::ReadFile(pdf));
}

double Distance(const test::PdfStroke::Point& p, double x, double y) {
  return std::hypot(p.x - x, p.y - y);
}

// A3: the sheet is 420 x 297 mm, the area 350 x 275 mm centred on it, so paper (0, 0) is 35 mm
// from the left and 11 mm from the bottom. Each curve of a circle or an arc keeps within 0.1 pt
// of it (half way along, where a curve strays most), and the pen is 0.25 mm with round ends.
TEST(PdfPage, PaperPointsCirclesAndArcsLandWhereTheSheetPutsThem) {
  test::TempDir dir;
  const std::string stream =
      kLipsStart + "\x31" + test::Lips(0) + test::Lips(0) + test::Lips(35000) + test::Lips(0) +
      "\x1e" + "\x31" + test::Lips(0) + test::Lips(0) + test::Lips(0) + test::Lips(27500) + "\x1e" +
      "\x35" + test::Lips(17500) + test::Lips(13750) + test::Lips(5000) + "\x1e" + "\x7d\x36\x30" +
      test::Lips(17500) + test::Lips(13750) + test::Lips(10000) + test::Lips(-10) +
      test::Lips(200) + "\x1e" + kLipsEnd;
  const test::PdfDocument doc = Draw(dir.path() / "page.pdf", stream);
  ASSERT_TRUE(doc.ok) << doc.why;
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(doc.pages[0].mediaBox, "0 0 1190.551181 841.889764");
  const std::vector<test::PdfStroke> strokes = test::StrokesOf(doc.pages[0].content);
  ASSERT_EQ(strokes.size(), 4u) << doc.pages[0].content;
  const double x0 = 35 * 72 / 25.4, y0 = 11 * 72 / 25.4;
  for (const test::PdfStroke& s : strokes) {
    EXPECT_NEAR(s.width, 0.25 * 72 / 25.4, 1e-6);
    EXPECT_TRUE(s.roundCaps && s.roundJoins);
  }
  const struct { double x1, y1, x2, y2; } kSegments[] = {{0, 0, 35000, 0}, {0, 0, 0, 27500}};
  for (int i = 0; i < 2; ++i) {
    const auto& seg = kSegments[i];
    ASSERT_EQ(strokes[i].points.size(), 2u);
    EXPECT_LT(Distance(strokes[i].points[0], x0 + seg.x1 * kPt, y0 + seg.y1 * kPt), 0.02);
    EXPECT_LT(Distance(strokes[i].points[1], x0 + seg.x2 * kPt, y0 + seg.y2 * kPt), 0.02);
  }
  const double cx = x0 + 17500 * kPt, cy = y0 + 13750 * kPt;
  const struct {
    const char* what;
    double radius, from, to;  // degrees, counter-clockwise
  } kArcs[] = {{"the circle", 5000, 0, 360}, {"the arc", 10000, -10, 190}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kArcs[i].what);
    const test::PdfStroke& s = strokes[2 + i];
    const double r = kArcs[i].radius * kPt;
    ASSERT_FALSE(s.curveEnds.empty());
    EXPECT_EQ(s.points.size(), 1 + 3 * s.curveEnds.size());  // curves only
    auto angle = [&](const test::PdfStroke::Point& p) {
      return std::atan2(p.y - cy, p.x - cx) * 180 / std::numbers::pi;
    };
    EXPECT_NEAR(angle(s.points.front()), std::remainder(kArcs[i].from, 360), 0.01);
    EXPECT_NEAR(angle(s.points.back()), std::remainder(kArcs[i].to, 360), 0.01);
    double swept = 0;
    for (size_t k = 0; k < s.curveEnds.size(); ++k) {
      const size_t e = s.curveEnds[k];
      const auto &p0 = s.points[e - 3], &p1 = s.points[e - 2], &p2 = s.points[e - 1],
                 &p3 = s.points[e];
      EXPECT_NEAR(Distance(p3, cx, cy), r, 0.02);
      const double mx = (p0.x + 3 * p1.x + 3 * p2.x + p3.x) / 8;
      const double my = (p0.y + 3 * p1.y + 3 * p2.y + p3.y) / 8;
      EXPECT_NEAR(std::hypot(mx - cx, my - cy), r, 0.1);
      const double turn = std::remainder(angle(p3) - angle(p0), 360);
      EXPECT_GT(turn, 0) << "counter-clockwise";
      EXPECT_LE(turn, 90.01);
      swept += turn;
    }
    EXPECT_NEAR(swept, kArcs[i].to - kArcs[i].from, 0.01);
  }
}

// The content goes to the file in pieces as it is drawn: long before the job ends, most of it is
// there, and every segment is on the page at the end.
TEST(PdfPage, IsWrittenToItsFileWhileItIsDrawn) {
  test::TempDir dir;
  const fs::path pdf = dir.path() / "long.pdf";
  PlotWriter writer(PlotOutput{pdf.string(), PlotFormat::kPdf, 150, 1, kDefaultMaxPages, ""});
  PlotParser parser(writer);
  parser.Feed(kNecStart);
  std::mt19937 random(7);
  constexpr int kSegments = 100000;
  for (int i = 0; i < kSegments; ++i) {
    parser.Feed("PU" + std::to_string(random() % 35000) + "," + std::to_string(random() % 27500) +
                ";PD;PA" + std::to_string(random() % 35000) + "," +
                std::to_string(random() % 27500) + ";");
  }
  EXPECT_GT(fs::file_size(pdf), 1'000'000u);  // of about 1.2 MB
  parser.Feed(kNecEnd);
  parser.Finish();
  ASSERT_TRUE(writer.Finish());
  const test::PdfDocument doc = test::ReadPdf(test::ReadFile(pdf));
  ASSERT_TRUE(doc.ok) << doc.why;
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(test::StrokesOf(doc.pages[0].content).size(), static_cast<size_t>(kSegments));
}

// The pages of documents of the writer, appended to another: the same boxes and content in the
// order given, a joined document joined again; anything else is refused and says so.
TEST(PdfWriter, JoinsThePagesOfItsDocumentsWithoutDrawingThemAgain) {
  test::TempDir dir;
  const test::PdfDocument a = Draw(dir.path() / "a.pdf", kNecJob + kLipsA4Job);
  const test::PdfDocument b = Draw(dir.path() / "b.pdf", kLipsA4Job);
  ASSERT_TRUE(a.ok && b.ok) << a.why << b.why;
  const long drawn = PlotWriter::PagesDrawn();
  for (int round = 0; round < 2; ++round) {
    const fs::path joined = dir.path() / ("joined" + std::to_string(round) + ".pdf");
    PdfWriter w;
    ASSERT_TRUE(w.Open(joined.string()));
    if (round == 0) {
      ASSERT_TRUE(w.AppendPages((dir.path() / "a.pdf").string())) << w.error();
      ASSERT_TRUE(w.AppendPages((dir.path() / "b.pdf").string())) << w.error();
    } else {
      ASSERT_TRUE(w.AppendPages((dir.path() / "joined0.pdf").string())) << w.error();
    }
    ASSERT_TRUE(w.Finish()) << w.error();
    const test::PdfDocument j = test::ReadPdf(test::ReadFile(joined));
    ASSERT_TRUE(j.ok) << j.why;
    ASSERT_EQ(j.pages.size(), 3u);
    const test::PdfPage* sources[] = {&a.pages[0], &a.pages[1], &b.pages[0]};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(j.pages[i].mediaBox, sources[i]->mediaBox) << i;
      EXPECT_TRUE(j.pages[i].content == sources[i]->content) << i;
    }
  }
  EXPECT_EQ(PlotWriter::PagesDrawn(), drawn);

  const std::string whole = test::ReadFile(dir.path() / "a.pdf");
  const struct {
    const char* what;
    std::string bytes;
  } kRefused[] = {
      {"no PDF", "hello\n"},
      {"cut inside a stream", whole.substr(0, whole.find("stream\n") + 100)},
      {"cut before its end", whole.substr(0, whole.find("xref"))},
      {"another writer's",
       "%PDF-1.5\n%\xb5\xed\xae\xfb\n4 0 obj\n<< /Length 5 0 R\n   /Filter "
       "/FlateDecode\n>>\nstream\n"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.what);
    const fs::path bad = dir.path() / "bad.pdf";
    test::WriteFile(bad, c.bytes);
    PdfWriter w;
    ASSERT_TRUE(w.Open((dir.path() / "out.pdf").string()));
    EXPECT_FALSE(w.AppendPages(bad.string()));
    EXPECT_EQ(w.error(), bad.string() + ": not a document of the plotter's");
    EXPECT_FALSE(w.Finish());
  }
  PdfWriter w;
  ASSERT_TRUE(w.Open((dir.path() / "out.pdf").string()));
  EXPECT_FALSE(w.AppendPages((dir.path() / "none.pdf").string()));
  EXPECT_EQ(w.error(),
            (dir.path() / "none.pdf").string() + ": cannot be read (No such file or directory)");
}

// A document in a file nobody sees, saved whole after each page: each saved file holds the
// pages up to then, and nothing else is left in the folder.
TEST(PdfWriter, SavesTheDocumentSoFarAtAnyTime) {
  test::TempDir dir;
  PdfWriter w;
  ASSERT_TRUE(w.OpenHidden(dir.path().string()));
  std::string why;
  for (int page = 1; page <= 3; ++page) {
    w.BeginPage(100, 50, 1, 0, 0);
    w.MoveTo(page, 0);
    w.LineTo(page, 10);
    w.Stroke();
    w.EndPage();
    ASSERT_TRUE(w.SaveAs((dir.path() / (std::to_string(page) + ".pdf")).string(), why)) << why;
  }
  EXPECT_FALSE(w.SaveAs((dir.path() / "no/such/folder.pdf").string(), why));
  EXPECT_EQ(why, "cannot be written (No such file or directory)");
  ASSERT_TRUE(w.SaveAs((dir.path() / "again.pdf").string(), why)) << why;
  ASSERT_TRUE(w.Finish());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1.pdf", "2.pdf", "3.pdf", "again.pdf"}));
  for (int page = 1; page <= 3; ++page) {
    const test::PdfDocument doc =
        test::ReadPdf(test::ReadFile(dir.path() / (std::to_string(page) + ".pdf")));
    ASSERT_TRUE(doc.ok) << doc.why;
    ASSERT_EQ(doc.pages.size(), static_cast<size_t>(page));
    EXPECT_EQ(doc.pages.back().mediaBox, "0 0 100 50");
    const std::vector<test::PdfStroke> strokes = test::StrokesOf(doc.pages.back().content);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].points[0].x, page);
  }
}

// The title and the outline's entries as UTF-16 text (a character beyond the first plane as a
// pair, a byte that begins no character as U+FFFD); an entry of a page that is not there is left
// out.
TEST(PdfWriter, WritesTheTitleAndAnOutlineOfNamedPages) {
  test::TempDir dir;
  const fs::path pdf = dir.path() / "named.pdf";
  PdfWriter w;
  ASSERT_TRUE(w.Open(pdf.string()));
  for (int page = 0; page < 2; ++page) {
    w.BeginPage(100, 50, 1, 0, 0);
    w.EndPage();
  }
  // "Plan 図面 😀" and a stray byte.
  w.SetTitle("Plan \xE5\x9B\xB3\xE9\x9D\xA2 \xF0\x9F\x98\x80\xFF");
  w.AddOutlineEntry("a.dxf", 0);
  w.AddOutlineEntry("b.dxf", 1);
  w.AddOutlineEntry("beyond", 2);
  ASSERT_TRUE(w.Finish());
  const test::PdfDocument doc = test::ReadPdf(test::ReadFile(pdf));
  ASSERT_TRUE(doc.ok) << doc.why;
  EXPECT_EQ(doc.title, "<FEFF0050006C0061006E002056F397620020D83DDE00FFFD>");
  ASSERT_EQ(doc.outline.size(), 2u);
  EXPECT_EQ(doc.outline[0].title, "<FEFF0061002E006400780066>");
  EXPECT_EQ(doc.outline[0].page, 0);
  EXPECT_EQ(doc.outline[1].page, 1);
}

}  // namespace
}  // namespace mz
