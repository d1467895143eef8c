// Streams written by the program itself (the headless binary with a file printer) for a drawing
// of lines, circles, arcs across 0 degrees and text boxes: the plotter's primitives against the
// paper coordinates the drawing asks for, NEC against LIPS, and NEC against hp2xx.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exit_codes.hpp"
#include "plotter/plot_stream.hpp"
#include "tests/plotter/plot_fixtures.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using Kind = PlotPrimitive::Kind;

// Main-menu item 1 on C:\DXF\A.DXF with the printer bytes going to a file; the key after the
// end returns to the menu.
std::string PrintedBy(const std::string& printer, const std::string& drawing,
                      const std::string& paper = "A3") {
  test::Scenario s;
  s.WriteSettings({"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=" + paper, "OUTPATH=C:\\DXF\\",
                   "PRINTER=" + printer});
  s.Write("DXF/A.DXF", drawing);
  s.options.push_back("--printer=" + (s.dir() / "PRINTER.OUT").string());
  const test::RunResult r = s.Run("1 ENTER DOWN DOWN ENTER ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << printer << r.err << r.screen;
  return s.Exists("PRINTER.OUT") ? s.Read("PRINTER.OUT") : "";
}

std::string Shapes() { return test::ReadFile(test::TestDataPath("plotter/shapes.dxf")); }

PlotPrimitive Segment(double x1, double y1, double x2, double y2) {
  PlotPrimitive p;
  p.kind = Kind::kSegment;
  p.x1 = x1;
  p.y1 = y1;
  p.x2 = x2;
  p.y2 = y2;
  return p;
}
PlotPrimitive Circle(double cx, double cy, double r) {
  PlotPrimitive p;
  p.kind = Kind::kCircle;
  p.cx = cx;
  p.cy = cy;
  p.radius = r;
  return p;
}
PlotPrimitive Arc(double cx, double cy, double r, double start, double sweep) {
  PlotPrimitive p = Circle(cx, cy, r);
  p.kind = Kind::kArc;
  p.startDegrees = start;
  p.sweepDegrees = sweep;
  return p;
}

// The four sides of a text box in the order the printer sends them.
std::vector<PlotPrimitive> TextBox(double x, double y, double h, double degrees, int n) {
  const double t = degrees * std::numbers::pi / 180;
  const double x3 = x - h * std::sin(t), y3 = y + h * std::cos(t);
  const double x5 = x3 + n * h * std::cos(t), y5 = y3 + n * h * std::sin(t);
  const double x7 = x + n * h * std::cos(t), y7 = y + n * h * std::sin(t);
  return {Segment(x, y, x3, y3), Segment(x3, y3, x5, y5), Segment(x5, y5, x7, y7),
          Segment(x, y, x7, y7)};
}

// tests/data/plotter/shapes.dxf on A3: its extents (0, 0)-(70000, 55000) give two drawing
// units a paper unit.
std::vector<PlotPrimitive> ShapesOnPaper() {
  std::vector<PlotPrimitive> out = {
      Segment(0, 0, 35000, 27500),
      Segment(1000, 1500, 6000, 4500),
      Segment(30000.5, 3501.5, 25000.25, 1000.25),
      Circle(10000, 10000, 2000),
      Arc(20000, 10000, 3000, -10, 20),   // 350 to 10 degrees
      Arc(28000, 20000, 2000, -90, 180),  // 270 to 90
      Arc(10000, 22000, 1500, 90, 90),
  };
  for (const auto& side : TextBox(5000, 15000, 500, 0, 3)) out.push_back(side);
  for (const auto& side : TextBox(15000, 23000, 400, 30, 2)) out.push_back(side);
  return out;
}

// Within `units` paper units (and a tenth of a degree for the angles of arcs).
::testing::AssertionResult Near(const PlotPrimitive& a, const PlotPrimitive& b, double units) {
  auto fail = [&]() {
    return ::testing::AssertionFailure()
           << test::Describe(a) << " is not within " << units << " of " << test::Describe(b);
  };
  if (a.kind != b.kind) return fail();
  auto close = [&](double u, double v, double tolerance) { return std::fabs(u - v) <= tolerance; };
  if (a.kind == Kind::kSegment) {
    if (!close(a.x1, b.x1, units) || !close(a.y1, b.y1, units) || !close(a.x2, b.x2, units) ||
        !close(a.y2, b.y2, units)) {
      return fail();
    }
  } else {
    if (!close(a.cx, b.cx, units) || !close(a.cy, b.cy, units) ||
        !close(a.radius, b.radius, units)) {
      return fail();
    }
    if (a.kind == Kind::kArc && (!close(a.startDegrees, b.startDegrees, 0.1) ||
                                 !close(a.sweepDegrees, b.sweepDegrees, 0.1))) {
      return fail();
    }
  }
  return ::testing::AssertionSuccess();
}

const PlotJob* OnlyJob(const ParsedPlot& plot) {
  EXPECT_TRUE(plot.problems.empty()) << test::Describe(plot);
  EXPECT_EQ(plot.jobs.size(), 1u) << test::Describe(plot);
  return plot.jobs.size() == 1 ? &plot.jobs[0] : nullptr;
}

TEST(PlotProgram, BothLanguagesDrawTheDrawingsPaperGeometry) {
  const std::vector<PlotPrimitive> expected = ShapesOnPaper();
  ParsedPlot plots[2];
  const char* kinds[2] = {"NEC", "LIPS"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kinds[i]);
    plots[i] = ParsePlot(PrintedBy(kinds[i], Shapes()));
    const PlotJob* job = OnlyJob(plots[i]);
    if (!job) continue;
    EXPECT_TRUE(job->info.ended);
    EXPECT_EQ(job->info.language, i == 0 ? PlotLanguage::kNec : PlotLanguage::kLips);
    EXPECT_EQ(job->info.width, 35000);
    EXPECT_EQ(job->info.height, 27500);
    ASSERT_EQ(job->primitives.size(), expected.size()) << test::Describe(plots[i]);
    // Every number is floored on the way; a text box corner also carries the printer's
    // quarter turn of 1.57 radians.
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_TRUE(Near(job->primitives[k], expected[k], 1.5)) << "primitive " << k;
    }
  }
  // The same picture in both languages: LIPS floors the start and the difference to the end of
  // a line, NEC floors both ends, so they part by a unit at most.
  if (plots[0].jobs.size() == 1 && plots[1].jobs.size() == 1 &&
      plots[0].jobs[0].primitives.size() == plots[1].jobs[0].primitives.size()) {
    for (size_t k = 0; k < plots[0].jobs[0].primitives.size(); ++k) {
      EXPECT_TRUE(Near(plots[1].jobs[0].primitives[k], plots[0].jobs[0].primitives[k], 1.0))
          << "primitive " << k;
    }
  }
}

TEST(PlotProgram, EachPaperSizeGivesItsPlotArea) {
  const struct {
    const char* paper;
    double width, height;
  } kCases[] = {{"A4", 27500, 17500}, {"B4", 30000, 23000}, {"B5", 23000, 15000}};
  for (const auto& c : kCases) {
    for (const char* printer : {"NEC", "LIPS"}) {
      SCOPED_TRACE(std::string(c.paper) + " " + printer);
      const ParsedPlot plot = ParsePlot(PrintedBy(printer, Shapes(), c.paper));
      const PlotJob* job = OnlyJob(plot);
      if (!job) continue;
      EXPECT_EQ(job->info.width, c.width);
      EXPECT_EQ(job->info.height, c.height);
      // The frame line runs corner to corner of the drawing, scaled to fit the area whole.
      ASSERT_FALSE(job->primitives.empty());
      const double scale = std::max(70000 / c.width, 55000 / c.height);
      EXPECT_TRUE(Near(job->primitives[0], Segment(0, 0, 70000 / scale, 55000 / scale), 1.0));
    }
  }
}

// hp2xx's picture as segments in paper units. It must not see the printer's control prefix,
// gets IP0,0,W,H so that its units are square, and mirrors x (it reads SC W,0,0,H as Xmin W,
// Xmax 0): the mirror is undone here.
std::vector<PlotPrimitive> Hp2xxSegments(const std::string& necStream, double w, double h) {
  const fs::path dir = fs::temp_directory_path() / ("plotter_hp2xx_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string hpgl = necStream.substr(test::kNecPrefix.size());
  hpgl = hpgl.substr(0, hpgl.size() - test::kNecEnd.size());
  const std::string ip = "IP0,0," + test::Num(w) + "," + test::Num(h) + ";";
  const size_t at = hpgl.find("IN;IP;");
  EXPECT_EQ(at, 0u) << hpgl.substr(0, 40);
  hpgl.insert(at == std::string::npos ? 0 : at + 6, ip);
  test::WriteFile(dir / "in.hpgl", hpgl);
  // One millimetre of hp2xx's picture is 100 paper units.
  const std::string command = "hp2xx -m gpt -x 0 -X " + test::Num(w) + " -y 0 -Y " + test::Num(h) +
                              " -w " + test::Num(w / 100) + " -h " + test::Num(h / 100) + " -f '" +
                              (dir / "out.gpt").string() + "' '" + (dir / "in.hpgl").string() +
                              "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "hp2xx did not run (Debian package hp2xx): " << command;
  std::vector<PlotPrimitive> out;
  std::ifstream in(dir / "out.gpt");
  std::string line;
  bool down = false, have = false;
  double px = 0, py = 0;
  while (std::getline(in, line)) {
    if (line.rfind("#PU", 0) == 0) down = false;
    if (line.rfind("#PD", 0) == 0) down = true;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream xy(line);
    double x = 0, y = 0;
    if (!(xy >> x >> y)) continue;
    x = w - x * 100;
    y = y * 100;
    if (down && have) out.push_back(Segment(px, py, x, y));
    px = x;
    py = y;
    have = true;
  }
  fs::remove_all(dir);
  return out;
}

double DistanceToSegment(double x, double y, const PlotPrimitive& s) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double len = dx * dx + dy * dy;
  double t = len > 0 ? ((x - s.x1) * dx + (y - s.y1) * dy) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - (s.x1 + t * dx), y - (s.y1 + t * dy));
}

double DistanceToPrimitive(double x, double y, const PlotPrimitive& p) {
  if (p.kind == Kind::kSegment) return DistanceToSegment(x, y, p);
  const double d = std::fabs(std::hypot(x - p.cx, y - p.cy) - p.radius);
  if (p.kind == Kind::kCircle) return d;
  const double a = std::atan2(y - p.cy, x - p.cx) * 180 / std::numbers::pi;
  double from = p.startDegrees, sweep = p.sweepDegrees;
  if (sweep < 0) {
    from += sweep;
    sweep = -sweep;
  }
  const double into = std::fmod(std::fmod(a - from, 360.0) + 360.0, 360.0);
  if (into <= sweep) return d;
  auto end = [&](double deg) {
    const double t = deg * std::numbers::pi / 180;
    return std::hypot(x - (p.cx + p.radius * std::cos(t)), y - (p.cy + p.radius * std::sin(t)));
  };
  return std::min(end(from), end(from + sweep));
}

// Points along a primitive, ends included.
std::vector<std::pair<double, double>> Samples(const PlotPrimitive& p, int n) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i <= n; ++i) {
    const double f = static_cast<double>(i) / n;
    if (p.kind == Kind::kSegment) {
      out.emplace_back(p.x1 + f * (p.x2 - p.x1), p.y1 + f * (p.y2 - p.y1));
    } else {
      const double sweep = p.kind == Kind::kCircle ? 360 : p.sweepDegrees;
      const double t = (p.startDegrees + f * sweep) * std::numbers::pi / 180;
      out.emplace_back(p.cx + p.radius * std::cos(t), p.cy + p.radius * std::sin(t));
    }
  }
  return out;
}

TEST(PlotProgram, NecStreamMatchesHp2xx) {
  const std::string stream = PrintedBy("NEC", Shapes());
  const ParsedPlot plot = ParsePlot(stream);
  const PlotJob* job = OnlyJob(plot);
  ASSERT_NE(job, nullptr);
  const std::vector<PlotPrimitive> theirs = Hp2xxSegments(stream, 35000, 27500);
  ASSERT_FALSE(theirs.empty());
  // Each vertex hp2xx drew lies on one of our primitives (its numbers have six digits, a
  // tenth of a unit here) ...
  for (const PlotPrimitive& s : theirs) {
    for (const auto& [x, y] : Samples(s, 1)) {
      double best = 1e300;
      for (const PlotPrimitive& p : job->primitives)
        best = std::min(best, DistanceToPrimitive(x, y, p));
      EXPECT_LE(best, 1.0) << "hp2xx drew " << test::Describe(s);
    }
  }
  // ... and each of our primitives is covered by hp2xx's strokes, which turn circles into
  // chords of 5 degrees (3 units off the circle of radius 3000 at most).
  for (const PlotPrimitive& p : job->primitives) {
    for (const auto& [x, y] : Samples(p, 72)) {
      double best = 1e300;
      for (const PlotPrimitive& s : theirs) best = std::min(best, DistanceToSegment(x, y, s));
      EXPECT_LE(best, 4.0) << test::Describe(p) << " at " << x << "," << y;
    }
  }
}

// Whatever the program writes reads without a problem; a drawing that the error handler stops
// leaves its job open, and only that is reported.
TEST(PlotProgram, EveryCorpusDrawingReadsCleanlyInBothLanguages) {
  const std::string finished = test::ToUtf8("終了しました。何かキーを押して下さい。");
  for (const fs::path& drawing : test::CorpusDrawings()) {
    for (const char* printer : {"NEC", "LIPS"}) {
      SCOPED_TRACE(drawing.filename().string() + " " + printer);
      test::Scenario s;
      s.WriteSettings({"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\DXF\\",
                       std::string("PRINTER=") + printer});
      s.Write("DXF/A.DXF", test::ReadFile(drawing));
      s.options.push_back("--printer=" + (s.dir() / "PRINTER.OUT").string());
      const test::RunResult r = s.Run("1 ENTER DOWN DOWN ENTER");
      ASSERT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
      const ParsedPlot plot = ParsePlot(s.Exists("PRINTER.OUT") ? s.Read("PRINTER.OUT") : "");
      if (r.screen.find(finished) != std::string::npos) {
        EXPECT_TRUE(plot.problems.empty()) << test::Describe(plot);
        EXPECT_EQ(plot.jobs.size(), 1u);
        if (!plot.jobs.empty()) {
          EXPECT_TRUE(plot.jobs[0].info.ended);
        }
      } else {
        for (const PlotProblem& p : plot.problems) {
          EXPECT_NE(p.message.find("no job end"), std::string::npos) << p.message;
        }
      }
    }
  }
}

}  // namespace
}  // namespace mz
