// The pages: sheet sizes, where the plot area and its primitives land on a PNG, the PNG pixels
// against the plain distance formula, the files that mizaro-plot and the plot sink make (pages,
// numbering, raw bytes kept, the limits on pixels and pages), and their messages.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/exit_codes.hpp"
#include "plotter/plot_raster.hpp"
#include "plotter/plot_render.hpp"
#include "plotter/plot_sink.hpp"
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

// Areas are in hundredths of a millimetre. An area of a known size gets its sheet's name in either
// orientation; any other listed here gets no name and a sheet a tenth larger each way: 10000 x
// 5000 is 100 x 50 mm, so the sheet is 110 x 55 mm.
TEST(PlotOutput, SheetsOfThePlotAreas) {
  const struct {
    double width, height;
    std::string name;
    double widthMm, heightMm;
  } kCases[] = {
      {35000, 27500, "A3", 420, 297}, {27500, 17500, "A4", 297, 210},
      {30000, 23000, "B4", 364, 257}, {23000, 15000, "B5", 257, 182},
      {10000, 5000, "", 110, 55},     {27500, 35000, "A3", 297, 420},  // the area turned
      {17500, 27500, "A4", 210, 297}, {27500, 27500, "", 302.5, 302.5},
  };
  for (const auto& c : kCases) {
    const PlotSheet s = SheetForArea(c.width, c.height);
    EXPECT_EQ(s.name, c.name) << c.width << " x " << c.height;
    EXPECT_DOUBLE_EQ(s.widthMm, c.widthMm) << c.width << " x " << c.height;
    EXPECT_DOUBLE_EQ(s.heightMm, c.heightMm) << c.width << " x " << c.height;
  }
}

// The first job keeps the path as given, and later ones put their number before the extension. The
// dot in the folder name "a.b" starts no extension, so there the number goes at the very end.
TEST(PlotOutput, JobFileNames) {
  EXPECT_EQ(JobOutputPath("out/plot.svg", 1), "out/plot.svg");
  EXPECT_EQ(JobOutputPath("out/plot.svg", 2), "out/plot-2.svg");
  EXPECT_EQ(JobOutputPath("a.b/plot", 12), "a.b/plot-12");
  // Starts as another format than the one expected, so a call that returned true without setting
  // it would fail the next check.
  PlotFormat f = PlotFormat::kPdf;
  EXPECT_TRUE(PlotFormatOfPath("X.PNG", f));
  EXPECT_EQ(f, PlotFormat::kPng);
  // Only the end of the last path component counts: neither an inner ".pdf" nor one in a folder's
  // name makes a format.
  EXPECT_FALSE(PlotFormatOfPath("x.pdf.txt", f));
  EXPECT_FALSE(PlotFormatOfPath("dir.pdf/x", f));
}

// The darkest pixel (0 black, 255 white) within `r` pixels of (x, y).
class Png {
 public:
  // Cairo returns a surface in an error state, not null, when the file is missing or is no PNG, so
  // ok() has to be checked before the pixels are used.
  explicit Png(const fs::path& path)
      : surface_(cairo_image_surface_create_from_png(path.string().c_str())) {}
  // Gives back the reference that the constructor obtained; the pixel data that Darkest reads goes
  // with it.
  ~Png() { cairo_surface_destroy(surface_); }
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // Looks at a square of 2r + 1 pixels a side, 9 pixels for r = 1, which absorbs the rounding of a
  // position to whole pixels. Pixels off the page are skipped, so a square wholly outside reads as
  // white.
  int Darkest(int x, int y, int r) const {
    // Cairo requires a flush before the image memory is read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    // A row may be longer in memory than its pixels need, so rows are stepped by the stride and
    // not by width times 4.
    const int stride = cairo_image_surface_get_stride(surface_);
    int best = 255;
    for (int yy = y - r; yy <= y + r; ++yy) {
      for (int xx = x - r; xx <= x + r; ++xx) {
        if (xx < 0 || yy < 0 || xx >= width() || yy >= height()) continue;
        // Read as one 32-bit word in the machine's own byte order, which is how cairo stores a
        // pixel; the low byte is then blue on every machine.
        const uint32_t px = *reinterpret_cast<const uint32_t*>(data + yy * stride + xx * 4);
        best = std::min(best, static_cast<int>(px & 0xFF));  // blue: all channels are grey
      }
    }
    return best;
  }

 private:
  cairo_surface_t* surface_;
};

TEST(PlotOutput, PaperPointsLandWhereTheSheetPutsThem) {
  test::TempDir dir;
  // A3 at 100 dpi: the sheet is 420 x 297 mm, the area 350 x 275 mm centred on it, so paper
  // (0, 0) is 35 mm from the left and 11 mm from the bottom.
  const std::string stream =
      kLipsStart + "\x31" + test::Lips(0) + test::Lips(0) + test::Lips(35000) + test::Lips(0) +
      "\x1e" + "\x31" + test::Lips(0) + test::Lips(0) + test::Lips(0) + test::Lips(27500) + "\x1e" +
      "\x35" + test::Lips(17500) + test::Lips(13750) + test::Lips(5000) + "\x1e" + "\x7d\x36\x30" +
      test::Lips(17500) + test::Lips(13750) + test::Lips(10000) + test::Lips(-10) + test::Lips(20) +
      "\x1e" + kLipsEnd;
  const fs::path png = dir.path() / "page.png";
  PlotWriter writer(PlotOutput{png.string(), PlotFormat::kPng, 100, 1, kDefaultMaxPages, ""});
  PlotParser parser(writer);
  parser.Feed(stream);
  // The parser feeds the writer, so it is finished first; the file is complete for reading only
  // after the writer's own Finish.
  parser.Finish();
  ASSERT_TRUE(writer.Finish());
  Png page(png);
  ASSERT_TRUE(page.ok());
  // 420 / 25.4 * 100 is 1653.54 and 297 / 25.4 * 100 is 1169.29; a part of a pixel still gets a
  // whole one.
  EXPECT_EQ(page.width(), 1654);      // 420 mm at 100 dpi, rounded up
  EXPECT_EQ(page.height(), 1170);     // 297 mm
  const double k = 100 / 25.4 / 100;  // pixels per paper unit
  // The 3500 is the left margin of 35 mm in paper units: x = 20000 gives 23500 * 0.03937 = 925.2,
  // so column 925.
  auto px = [&](double x) { return static_cast<int>(std::lround(3500 * k + x * k)); };
  // Rows count down from the top while paper y counts up, so y is taken from the sheet's height,
  // 1169.29 pixels before rounding up. Paper y = 0 gives 1169.29 - 43.31 = 1125.98, so row 1126.
  auto py = [&](double y) { return static_cast<int>(std::lround(1169.29 - 1100 * k - y * k)); };
  // The blank points beside the edges are 300 units off, 3 mm or nearly 12 pixels, well clear of
  // the line and of the one-pixel search. The arc starts at -10 degrees and turns through 20, so
  // 0.157 radians, 9 degrees, lies just inside its end.
  const struct {
    const char* what;
    double x, y;
    bool inked;
  } kPoints[] = {
      {"the bottom edge of the area", 20000, 0, true},
      {"above the bottom edge", 20000, 300, false},
      {"below it", 20000, -300, false},
      {"the left edge", 0, 20000, true},
      {"left of it", -300, 20000, false},
      {"the top of the circle", 17500, 18750, true},
      {"the circle's right", 22500, 13750, true},
      {"its centre", 17500, 13750, false},
      {"the arc at 0 degrees", 27500, 13750, true},
      {"the arc at 9 degrees", 17500 + 10000 * std::cos(0.157), 13750 + 10000 * std::sin(0.157),
       true},
      {"not at 90 degrees", 17500, 23750, false},
      {"not at 180 degrees", 7500, 13750, false},
  };
  for (const auto& p : kPoints) {
    const int darkest = page.Darkest(px(p.x), py(p.y), 1);
    if (p.inked) {
      // A line about one pixel wide that falls between two rows inks each of them about half, a
      // grey near 128, so the limit lies above that. A blank point has no such leeway and must be
      // pure white.
      EXPECT_LT(darkest, 160) << p.what;
    } else {
      EXPECT_EQ(darkest, 255) << p.what;
    }
  }
}

struct PlotRun {
  // Stays -1 unless the command exits by itself, so a crash matches none of the expected codes.
  int status = -1;
  std::string err;
};

// The arguments go to a shell as they are, so callers quote their paths. The input is the path of
// a file to feed to standard input, not its content; empty means no redirection.
PlotRun Plot(const test::TempDir& dir, const std::string& args, const std::string& input = "") {
  const fs::path err = dir.path() / "stderr.txt";
  std::string command =
      std::string("'") + MIZARO_PLOT_BINARY + "' " + args + " 2>'" + err.string() + "'";
  if (!input.empty()) command += " <'" + input + "'";
  const int status = std::system(command.c_str());
  PlotRun r;
  // The result of system() is a wait status, not an exit code: it has to be taken apart, and a run
  // ended by a signal has no exit code at all.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = fs::exists(err) ? test::ReadFile(err) : "";
  return r;
}

// Counts page objects in the raw bytes, without parsing the document. This works as long as they
// stand in the file uncompressed and with exactly this spacing.
int PdfPages(const fs::path& path) {
  const std::string pdf = test::ReadFile(path);
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    // The search text is also the beginning of "/Type /Pages", the node of the page tree, which is
    // not a page. Comparing 12 characters takes in the final "s" that tells them apart.
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

TEST(PlotOutput, TheCommandMakesAPageOrAFilePerJob) {
  test::TempDir dir;
  const fs::path job = dir.path() / "two.prn";
  test::WriteFile(job, kNecJob + kLipsA4Job);
  // The quote around the output path is left open on purpose: each call below adds the file name,
  // closes the quote and may add options after it.
  const std::string in = "'" + job.string() + "' -o '" + dir.path().string() + "/";

  PlotRun r = Plot(dir, in + "plot.pdf'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PdfPages(dir.path() / "plot.pdf"), 2);
  const std::string pdf = test::ReadFile(dir.path() / "plot.pdf");
  // Points are 1/72 inch: 420 / 25.4 * 72 = 1190.551181 and 297 / 25.4 * 72 = 841.889764. Each
  // page keeps the sheet of its own job.
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 1190.551181 841.889764 ]"), std::string::npos);  // A3
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 841.889764 595.275591 ]"), std::string::npos);   // A4

  r = Plot(dir, in + "plot.svg'");
  EXPECT_EQ(r.status, 0) << r.err;
  // An SVG holds one job, so the second sheet goes to a file of its own, with the same sizes in
  // points as the PDF pages.
  EXPECT_NE(test::ReadFile(dir.path() / "plot.svg").find("width=\"1190.551181pt\""),
            std::string::npos);
  EXPECT_NE(test::ReadFile(dir.path() / "plot-2.svg").find("width=\"841.889764pt\""),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "plot-1.svg"));

  r = Plot(dir, in + "plot.png' --dpi 50");
  EXPECT_EQ(r.status, 0) << r.err;
  Png first(dir.path() / "plot.png"), second(dir.path() / "plot-2.png");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first.width(), 827);  // 420 mm at 50 dpi
  EXPECT_EQ(first.height(), 585);
  EXPECT_EQ(second.width(), 585);  // 297 mm
  // 210 mm at 50 dpi is 413.39 pixels; only rounding up, not to the nearest, gives 414.
  EXPECT_EQ(second.height(), 414);

  // Standard input.
  r = Plot(dir, "- -o '" + dir.path().string() + "/stdin.pdf'", job.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PdfPages(dir.path() / "stdin.pdf"), 2);
}

TEST(PlotOutput, TheCommandReportsBadStreamsAndArguments) {
  test::TempDir dir;
  const fs::path cut = dir.path() / "cut.prn";
  // The last command has an x but no y and no terminator. The segment to 100,100 before it is
  // complete, so there is still something to draw.
  test::WriteFile(cut, kNecStart + "PU0,0;PD;PA100,100;PU5,5;PD;PA20");
  const fs::path empty = dir.path() / "empty.prn";
  test::WriteFile(empty, "no job here");
  const std::string out = " -o '" + dir.path().string() + "/x.pdf'";
  // Status 1 means that a page was made but something has to be reported, status 2 that nothing
  // was drawn.
  const struct {
    const char* name;
    std::string args;
    int status;
    std::string message;
  } kCases[] = {
      {"cut short: drawn, and said where", "'" + cut.string() + "'" + out, 1,
       "cut.prn: offset 69: the HP-GL command is cut short; not drawn\n"},
      {"no job", "'" + empty.string() + "'" + out, 2, "no job in the stream; nothing drawn"},
      {"a missing file", "'" + (dir.path() / "none.prn").string() + "'" + out, 2,
       "none.prn: cannot be read"},
      {"no output", "'" + cut.string() + "'", 2, "no -o OUT"},
      {"an unknown format", "'" + cut.string() + "' -o x.txt", 2, "must end in .pdf, .svg or .png"},
      {"a resolution out of range", "'" + cut.string() + "' -o x.png --dpi 5000", 2, "--dpi must"},
      {"no pages", "'" + cut.string() + "' -o x.png --max-pages 0", 2, "--max-pages must"},
  };
  for (const auto& c : kCases) {
    const PlotRun r = Plot(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
  }
  // The page is that of the first case. The cases without a job and with a missing file name the
  // same output and have neither replaced it nor added to it.
  EXPECT_EQ(PdfPages(dir.path() / "x.pdf"), 1);

  // A drawing in place of a stream: one line that says so, nothing drawn, from a file or
  // standard input.
  const fs::path drawing = dir.path() / "plan.dxf";
  test::WriteFile(drawing, "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n");
  // Standard input has no file name, so the drawing has to be known by its content and not by its
  // extension.
  for (const bool piped : {false, true}) {
    const PlotRun r = piped ? Plot(dir, "-" + out, drawing.string())
                            : Plot(dir, "'" + drawing.string() + "'" + out);
    const std::string name = piped ? "(standard input)" : drawing.string();
    EXPECT_EQ(r.status, 2);
    // The whole of standard error is compared, so the general message about a stream without a job
    // must not come as well.
    EXPECT_EQ(r.err, "mizaro-plot: " + name +
                         " is a DXF drawing, not a printer stream: mizaro-plot draws the bytes a "
                         "hard copy sends to the printer; mizaro-batch print --to=OUT.pdf DRAWING "
                         "prints a drawing\n");
  }
}

// --help and --version on standard output, whatever follows them.
TEST(PlotOutput, TheCommandsHelpAndVersion) {
  test::TempDir dir;
  const fs::path out = dir.path() / "out.txt";
  // Both streams go to one file; the redirection of standard error has to follow that of standard
  // output to end up there too.
  const auto run = [&](const std::string& args) {
    const int status = std::system(
        ("'" + std::string(MIZARO_PLOT_BINARY) + "' " + args + " >'" + out.string() + "' 2>&1")
            .c_str());
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadFile(out));
  };
  // The output name has a format that is refused elsewhere, so this passes only if --help wins
  // over the checks of the other arguments.
  const auto [helpStatus, help] = run("--help -o x.txt");
  EXPECT_EQ(helpStatus, 0);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the usage line.
  EXPECT_EQ(help.rfind("usage: mizaro-plot JOB -o OUT.pdf|OUT.svg|OUT.png", 0), 0u) << help;
  EXPECT_NE(help.find("--max-pages N"), std::string::npos);
  EXPECT_NE(help.find("mizaro-batch print --to=OUT.pdf DRAWING"), std::string::npos);
  const auto [versionStatus, version] = run("--version");
  EXPECT_EQ(versionStatus, 0);
  EXPECT_EQ(version.rfind("mizaro-plot ", 0), 0u) << version;
  EXPECT_EQ(std::count(version.begin(), version.end(), '\n'), 1);
}

void Feed(PrinterSink& sink, const std::string& bytes) {
  // A failed ASSERT leaves only this function, not the test that called it, so the bytes after the
  // first refused one are not sent. The unsigned type keeps bytes above 127 from turning negative.
  for (unsigned char b : bytes) ASSERT_TRUE(sink.Write(b));
}

TEST(PlotOutput, ThePlotSinkKeepsTheBytesAndDrawsEachJobAtItsEnd) {
  test::TempDir dir;
  const fs::path pdf = dir.path() / "out.pdf";
  const fs::path raw = dir.path() / "out.pdf.prn";
  test::WriteFile(raw, "earlier run\n");  // kept, and not drawn
  auto sink = MakePlotSink("plot:" + pdf.string());
  ASSERT_NE(sink, nullptr);
  ASSERT_TRUE(sink->Open());
  // Cuts the job at an arbitrary byte, so the sink has to carry a half-read job over a Flush.
  Feed(*sink, kNecJob.substr(0, 50));
  sink->Flush();
  EXPECT_FALSE(fs::exists(pdf));  // no job has ended yet
  Feed(*sink, kNecJob.substr(50));
  sink->Flush();
  EXPECT_EQ(PdfPages(pdf), 1);
  // Opened again without a Close between: the run goes on, with the next page added to the same
  // PDF and the bytes to the same raw file.
  ASSERT_TRUE(sink->Open());  // the next hard copy initialises the port again
  Feed(*sink, kLipsA4Job);
  sink->Flush();
  EXPECT_EQ(PdfPages(pdf), 2);
  sink->Close();
  // Compared as hex so that a failure prints readable text instead of printer control bytes.
  EXPECT_EQ(test::Hex(test::ReadFile(raw)), test::Hex("earlier run\n" + kNecJob + kLipsA4Job));
  EXPECT_FALSE(fs::exists(dir.path() / "out.pdf.part"));
}

// Each hard copy of a run adds its page and draws only that one: the earlier pages are kept as
// they were drawn, not drawn again from the raw bytes. Nothing is left beside the files.
TEST(PlotOutput, ThePlotSinkDrawsEachPageOnce) {
  test::TempDir dir;
  const fs::path pdf = dir.path() / "out.pdf";
  auto sink = MakePlotSink("plot:" + pdf.string());
  ASSERT_NE(sink, nullptr);
  constexpr int kJobs = 6;
  // The count is shared by all writers of the process and other tests add to it, so only the
  // difference from here on means anything.
  const long before = PlotWriter::PagesDrawn();
  for (int job = 1; job <= kJobs; ++job) {
    ASSERT_TRUE(sink->Open());
    // Each job draws one vertical line at an x of its own, 1000 units further right each time, so
    // the pages can be told apart and their order checked below.
    Feed(*sink, kNecStart + "PU" + std::to_string(1000 * job) + ",0;PD;PA" +
                    std::to_string(1000 * job) + ",5000;" + kNecEnd);
    sink->Flush();
    EXPECT_EQ(PlotWriter::PagesDrawn() - before, job);
    EXPECT_EQ(PdfPages(pdf), job);
  }
  sink->Close();
  // Close finds no job left to draw, so the count must not move.
  EXPECT_EQ(PlotWriter::PagesDrawn() - before, kJobs);
  const test::PdfDocument doc = test::ReadPdf(test::ReadFile(pdf));
  ASSERT_TRUE(doc.ok) << doc.why;
  ASSERT_EQ(doc.pages.size(), static_cast<size_t>(kJobs));
  for (int job = 1; job <= kJobs; ++job) {
    const std::vector<test::PdfStroke> strokes = test::StrokesOf(doc.pages[job - 1].content);
    ASSERT_EQ(strokes.size(), 1u) << job;
    // There are 2540 paper units to an inch and the left margin is 3500: job 1 lies at 4500 * 72 /
    // 2540 = 127.56 points.
    EXPECT_NEAR(strokes[0].points[0].x, (3500 + 1000 * job) * 72 / 2540.0, 0.02) << job;
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"out.pdf", "out.pdf.prn"}));
}

TEST(PlotOutput, ThePlotSinkNumbersSvgAndPngFilesAndDrawsAnOpenJobAtClose) {
  for (const char* ext : {"svg", "png"}) {
    SCOPED_TRACE(ext);
    test::TempDir dir;
    const fs::path out = dir.path() / (std::string("hc.") + ext);
    auto sink = MakePlotSink("plot:" + out.string());
    ASSERT_NE(sink, nullptr);
    ASSERT_TRUE(sink->Open());
    Feed(*sink, kNecJob + kLipsA4Job);
    sink->Flush();
    EXPECT_TRUE(fs::exists(out));
    EXPECT_TRUE(fs::exists(dir.path() / (std::string("hc-2.") + ext)));
    // A job the user broke off at the not-ready prompt: no job end ever comes.
    Feed(*sink, kNecStart + "PU0,0;PD;PA100,100;");
    sink->Flush();
    // Flush draws ended jobs only; the open one may still go on, so it waits for Close.
    EXPECT_FALSE(fs::exists(dir.path() / (std::string("hc-3.") + ext)));
    testing::internal::CaptureStderr();
    sink->Close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(dir.path() / (std::string("hc-3.") + ext)));
    // Offsets run on over the whole stream, not from the start of each job. The 19 is the length
    // of the plotting commands fed after the job start: 6 + 3 + 10 characters.
    EXPECT_NE(err.find("hc." + std::string(ext) + ".prn: offset " +
                       std::to_string(kNecJob.size() + kLipsA4Job.size() + kNecStart.size() + 19) +
                       ": the stream ends inside the job that starts at offset " +
                       std::to_string(kNecJob.size() + kLipsA4Job.size())),
              std::string::npos)
        << err;
  }
}

// A setting needs both the "plot:" prefix and a known extension, in upper or lower case; otherwise
// no sink is made and the pointer is null.
TEST(PlotOutput, PlotSinkSpecs) {
  const struct {
    const char* setting;
    bool made;
  } kCases[] = {
      {"plot:out.pdf", true}, {"plot:a/b.SVG", true}, {"plot:x.png", true},
      {"plot:", false},       {"plot:x.prn", false},  {"out.pdf", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(MakePlotSink(c.setting) != nullptr, c.made) << c.setting;
}

// Through the program itself: its --printer option makes the plot sink.
TEST(PlotOutput, AHardCopyToThePlotSinkGivesThePage) {
  for (const char* printer : {"NEC", "LIPS"}) {
    SCOPED_TRACE(printer);
    test::Scenario s;
    s.WriteSettings({"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\DXF\\",
                     std::string("PRINTER=") + printer});
    s.Write("DXF/A.DXF", test::ReadFile(test::TestDataPath("plotter/shapes.dxf")));
    s.options.push_back("--printer=plot:" + (s.dir() / "HC.pdf").string());
    const test::RunResult r = s.Run("1 ENTER DOWN DOWN ENTER ENTER");
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
    // Checked before the rest, since the bytes of this file are parsed again below.
    ASSERT_TRUE(s.Exists("HC.pdf.prn")) << "no plot sink behind --printer=plot:\n" << r.screen;
    EXPECT_EQ(PdfPages(s.dir() / "HC.pdf"), 1);
    // The bytes that the program sent must themselves be a whole stream: one job, ended, with
    // nothing to report, in either printer language.
    const ParsedPlot plot = ParsePlot(s.Read("HC.pdf.prn"));
    EXPECT_EQ(plot.jobs.size(), 1u) << test::Describe(plot);
    EXPECT_TRUE(plot.problems.empty()) << test::Describe(plot);
  }
}

// The grey (255 white) that a pen `width` pixels wide gives a pixel whose centre is `d` from the
// middle of the stroke: the share of the pixel the pen covers, taken across the stroke.
double PlainGrey(double d, double width) {
  const double half = width / 2;
  // The pixel reaches from -0.5 to 0.5 and the pen from d - half to d + half; the overlap is the
  // share covered. With d = 1 and a width of 1.476 it is 0.5 - 0.262 = 0.238, a grey of about 194.
  // A pen out of reach gives a negative overlap, which the clamp makes 0.
  const double covered = std::clamp(std::min(0.5, d + half) - std::max(-0.5, d - half), 0.0, 1.0);
  return 255 * (1 - covered);
}

double DistanceToSegment(double x, double y, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1, length2 = dx * dx + dy * dy;
  // The place of the nearest point along the segment, 0 at its start and 1 at its end. The clamp
  // makes points beyond an end measure to that end, which gives round caps. A segment without
  // length would divide 0 by 0; with t = 0 it becomes a dot.
  const double t =
      length2 > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / length2, 0.0, 1.0) : 0;
  return std::hypot(x - x1 - t * dx, y - y1 - t * dy);
}

// Every pixel of the raster against the plain formula for its nearest stroke: the raster's
// strips, caps, bands of rows and clipping give what the distance to each stroke says.
TEST(PlotRaster, EveryPixelIsInkedAsItsDistanceToTheNearestStrokeSays) {
  constexpr int kWidth = 800, kHeight = 1000;  // two bands of rows
  struct Stroke {
    double x1, y1, x2, y2;
  };
  std::vector<Stroke> strokes = {
      {10, 10, 790, 990},        {790, 10, 10, 990},        {0.5, 500.25, 799.5, 500.25},
      {400.5, 0, 400.5, 1000},   {100, 653, 700, 660},      {300, 300, 300, 300},  // a dot
      {-50, -50, 30, 40},        {780, 980, 900, 1100},                            // over the edges
      {-1e9, 123.4, 1e9, 130.6}, {555.3, -1e9, 560.7, 1e9},                        // far beyond
      {600.2, 640, 610.9, 671},  {20, 900, 21, 900.5},                             // short ones
  };
  // A fixed seed gives the same strokes on each run. The ranges reach 20 pixels past the edges, so
  // some strokes may cross the border.
  std::mt19937 random(13);
  std::uniform_real_distribution<double> x(-20, kWidth + 20), y(-20, kHeight + 20);
  for (int i = 0; i < 12; ++i) strokes.push_back({x(random), y(random), x(random), y(random)});
  const double kNan = std::nan("");
  // 1.476 pixels is 0.25 mm at 150 dpi. A pen of 0.4 covers at most 0.4 of a pixel and so never
  // gets darker than grey 153; one of 5 pixels has a solid core.
  for (double width : {1.476, 0.4, 5.0}) {
    SCOPED_TRACE(width);
    InkRaster raster(kWidth, kHeight, width);
    for (const Stroke& s : strokes) raster.Segment(s.x1, s.y1, s.x2, s.y2);
    // These two are not in the list that the formula uses, so any ink from them would show up as a
    // difference.
    raster.Segment(kNan, 1, 2, 3);  // draws nothing
    raster.Segment(1, 2, INFINITY, 3);
    raster.Flush();
    int worst = 0, inked = 0;
    for (int py = 0; py < kHeight; ++py) {
      for (int px = 0; px < kWidth; ++px) {
        double d = 1e300;
        for (const Stroke& s : strokes) {
          // Distances are taken from the pixel's centre, hence the 0.5. Only the nearest stroke
          // counts: where strokes cross, the darker grey stays and the two are not added up.
          d = std::min(d, DistanceToSegment(px + 0.5, py + 0.5, s.x1, s.y1, s.x2, s.y2));
        }
        const double plain = PlainGrey(d, width);
        const int grey = raster.Grey(px, py);
        worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(grey - plain))));
        if (grey < 255) ++inked;
        // A pixel that no pen touches must be exactly white, since the tolerance below would let
        // faint stray ink pass. ASSERT ends the test at the first such pixel instead of reporting
        // up to 800,000 of them.
        if (plain == 255) {
          ASSERT_EQ(grey, 255) << px << "," << py;
        }
      }
    }
    EXPECT_LE(worst, 2);  // the raster takes the grey from a table of 4096 distances
    // Makes sure that the strokes really inked the page, so that the comparison was not one of
    // white with white.
    EXPECT_GT(inked, 8 * kWidth);
  }
}

TEST(PlotRaster, ArcsAreChainsOfChordsCloseToTheCircle) {
  constexpr int kSize = 400;
  const double pi = std::numbers::pi;
  struct {
    double cx, cy, r, from, to;
  } kArcs[] = {
      {200, 200, 150, 0, 2 * pi}, {200, 200, 3, 0, 2 * pi},   {50, 350, 80, -pi / 2, pi / 3},
      {390, 10, 60, pi / 2, pi},  {200, 200, 0.4, 0, 2 * pi},
  };
  for (const auto& a : kArcs) {
    SCOPED_TRACE(::testing::Message() << a.cx << "," << a.cy << " r " << a.r);
    InkRaster raster(kSize, kSize, 1.476);
    raster.Arc(a.cx, a.cy, a.r, a.from, a.to);
    raster.Flush();
    int worst = 0;
    for (int py = 0; py < kSize; ++py) {
      for (int px = 0; px < kSize; ++px) {
        const double dx = px + 0.5 - a.cx, dy = py + 0.5 - a.cy;
        // The angle comes out between -pi and pi and is raised by full turns until it is not below
        // the start of the arc. For the arc from pi / 2 to pi, a pixel at -pi / 2 becomes 3 pi /
        // 2, past the end, and so lies outside the sweep.
        double t = std::atan2(dy, dx);
        while (t < a.from) t += 2 * pi;
        double d = 0;
        if (t <= a.to) {
          // Within the sweep the nearest point of the arc lies on the ray through the pixel;
          // outside it, the nearer of the two ends counts, as for a round cap.
          d = std::fabs(std::hypot(dx, dy) - a.r);
        } else {
          auto end = [&](double u) {
            return std::hypot(dx - a.r * std::cos(u), dy - a.r * std::sin(u));
          };
          d = std::min(end(a.from), end(a.to));
        }
        worst =
            std::max(worst, static_cast<int>(std::fabs(raster.Grey(px, py) - PlainGrey(d, 1.476))));
      }
    }
    // A stray of 0.05 pixels shifts the covered share by as much, 0.05 * 255 = 12.75 greys; the
    // rest of the 16 leaves room for the steps of the grey table.
    EXPECT_LE(worst, 16);  // chords stray at most 0.05 pixels
  }
}

// The width and height in a PNG file's header.
std::pair<int, int> PngSize(const fs::path& path) {
  const std::string png = test::ReadFile(path);
  // PNG numbers have their high byte first. Each byte is made unsigned before the shift, or one
  // above 127 could spread its sign over the others.
  auto word = [&](size_t at) {
    return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
           (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
  };
  // The signature takes 8 bytes and the first chunk's length and type 8 more, so the width is at
  // 16 and the height at 20. A file too short for both gives 0 x 0, which no test expects.
  return png.size() >= 24 ? std::pair<int, int>(word(16), word(20)) : std::pair<int, int>(0, 0);
}

// A plot area of 4.9 m square at 150 dpi would be a billion pixels: the page is drawn at the
// highest resolution within 100 million, and the message says so. Below the budget the
// resolution is the one asked for.
TEST(PlotOutput, APngPageBeyondThePixelBudgetIsDrawnAtALowerResolution) {
  test::TempDir dir;
  const fs::path job = dir.path() / "huge.prn";
  test::WriteFile(job,
                  test::kNecPrefix + "IN;IP;SC490000,0,0,490000;PU0,0;PD;PA1000,1000;" + kNecEnd);
  const std::string in = "'" + job.string() + "' -o '" + dir.path().string() + "/";
  PlotRun r = Plot(dir, in + "huge.png'");
  EXPECT_EQ(r.status, 1) << r.err;
  // The sheet is 4900 mm and a tenth more, 5390 mm: 31831 pixels a side at 150 dpi. At 47 dpi it
  // is 9974 a side, 99.5 million pixels; 48 dpi would give 10186 a side and pass the limit.
  EXPECT_EQ(r.err, "mizaro-plot: " + job.string() + ": " + dir.path().string() +
                       "/huge.png: drawn at 47 dpi, not 150: the page of 5390 x 5390 mm would be "
                       "31831 x 31831 pixels, more than 100 million\n");
  EXPECT_EQ(PngSize(dir.path() / "huge.png"), std::pair(9974, 9974));  // 5390 mm at 47 dpi
  // The plot sink says the same of the file it makes.
  const fs::path sunk = dir.path() / "sunk.png";
  auto sink = MakePlotSink("plot:" + sunk.string());
  ASSERT_TRUE(sink->Open());
  Feed(*sink, test::ReadFile(job));
  testing::internal::CaptureStderr();
  // No Flush came before, so Close draws the finished job itself, and the message appears within
  // the capture.
  sink->Close();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "plot: " + sunk.string() +
                ": drawn at 47 dpi, not 150: the page of 5390 x 5390 mm would be 31831 x 31831 "
                "pixels, more than 100 million\n");
  EXPECT_EQ(PngSize(sunk), std::pair(9974, 9974));
  // An A3 page at 700 dpi keeps within it.
  test::WriteFile(job, kNecJob);
  r = Plot(dir, in + "a3.png' --dpi 700");
  EXPECT_EQ(r.status, 0) << r.err;
  // 11575 x 8186 is 94.8 million pixels, close below the limit, so the resolution stays and the
  // status is 0.
  EXPECT_EQ(PngSize(dir.path() / "a3.png"), std::pair(11575, 8186));
}

// Jobs beyond the limit of pages (PDF) or files (SVG, PNG) are counted, not drawn.
TEST(PlotOutput, PagesAndFilesOfARunAreLimited) {
  test::TempDir dir;
  std::string jobs;
  // One job more than the default limit, so exactly one is left over and the message has to use
  // the singular.
  for (int i = 0; i < kDefaultMaxPages + 1; ++i) jobs += kNecJob;
  const fs::path many = dir.path() / "many.prn";
  test::WriteFile(many, jobs);
  const std::string in = "'" + many.string() + "' -o '" + dir.path().string() + "/";
  PlotRun r = Plot(dir, in + "many.pdf'");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(PdfPages(dir.path() / "many.pdf"), kDefaultMaxPages);
  EXPECT_EQ(r.err, "mizaro-plot: " + many.string() +
                       ": 1 job after the first 100 not drawn (--max-pages N draws more)\n");
  r = Plot(dir, in + "all.pdf' --max-pages 101");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PdfPages(dir.path() / "all.pdf"), kDefaultMaxPages + 1);
  // The option takes its value after an equals sign as well as after a space. For SVG the limit
  // counts files.
  r = Plot(dir, in + "two.svg' --max-pages=2");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "two-2.svg"));
  EXPECT_FALSE(fs::exists(dir.path() / "two-3.svg"));

  // The plot sink: its limit is per run, its message at the end.
  const fs::path out = dir.path() / "hc.svg";
  auto sink = MakePlotSink("plot:" + out.string(), 2);
  ASSERT_TRUE(sink->Open());
  Feed(*sink, kNecJob + kLipsA4Job + kNecJob + kLipsA4Job);
  testing::internal::CaptureStderr();
  sink->Close();
  // Here the limit comes from the program that owns the sink, so the message names that program's
  // option and not the one of the command.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "plot: " + out.string() +
                ": 2 jobs after the first 2 of this run not drawn (--plot-max-pages=N draws "
                "more)\n");
  EXPECT_TRUE(fs::exists(dir.path() / "hc-2.svg"));
  EXPECT_FALSE(fs::exists(dir.path() / "hc-3.svg"));
  // The limit holds back only the drawing: the raw file still has all four jobs, including the two
  // that were not drawn.
  EXPECT_EQ(test::ReadFile(dir.path() / "hc.svg.prn"), kNecJob + kLipsA4Job + kNecJob + kLipsA4Job);
}

}  // namespace
}  // namespace mz
