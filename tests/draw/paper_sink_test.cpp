// The shapes of ENTITIES=ALL on the plane and to the printer: primitives in paper coordinates
// (the stream read back by the plotter's parser), and the plane's pixels. The paper is 639 x 399
// units on the plane's 640 x 400 pixels, so a paper unit is a pixel (row 399 - y).
#include "draw/paper_sink.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/pointer_flags.hpp"
#include "platform/machine.hpp"
#include "plotter/plot_stream.hpp"
#include "printer/printer.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

struct SinkRig {
  Machine machine;
  test::NoWaitFrontEnd frontEnd;
  Console console{machine};
  PointerFlags pointer;
  JobEnd end = JobEnd::kNone;
  std::string bytes;
  Printer printer{console, pointer, end, PrinterKind::kNec, 639, 399};
  LineTypeTable lineTypes;
  PlotTransform transform{1.0, 0.0, 0.0};
  std::unique_ptr<PaperSink> sink;

  explicit SinkRig(PrinterKind kind = PrinterKind::kNec) {
    machine.frontEnd = &frontEnd;
    machine.pointer.SetPresent(false);
    machine.printer.SetSink(std::make_unique<test::CaptureSink>(&bytes));
    printer.kind = kind;
    console.PlaneWindow(0, 0, 639, 399, false);
    lineTypes.count = 1;
    lineTypes.entry[1] = {"DASHED", static_cast<int16_t>(0xFFE0)};
    sink = std::make_unique<PaperSink>(console, printer, transform, lineTypes, 0.0);
  }
  int At(int x, int y) const { return machine.plane.Pixel(x, 399 - y); }
  // The primitives of the stream in a job of its printer kind.
  std::vector<PlotPrimitive> Primitives() {
    std::string stream;
    std::swap(stream, bytes);
    PrinterBeginJob(printer);
    std::string start;
    std::swap(start, bytes);
    PrinterEndJob(printer);
    const ParsedPlot plot = ParsePlot(start + stream + bytes);
    EXPECT_TRUE(plot.problems.empty());
    return plot.jobs.empty() ? std::vector<PlotPrimitive>{} : plot.jobs[0].primitives;
  }
};

ConicArc Arc(Vec2 c, double r, double fromDegrees, double sweepDegrees) {
  return {c, {r, 0}, {0, r}, fromDegrees * kPi / 180, sweepDegrees * kPi / 180};
}

// The angle of p about c, in degrees from 0 to 360.
double AngleOf(Vec2 c, double x, double y) {
  const double a = std::atan2(y - c.y, x - c.x) * 180 / kPi;
  return a < 0 ? a + 360 : a;
}

TEST(PaperSink, LinesWithTheirPatternAndColour) {
  SinkRig rig;
  rig.sink->Line({10, 100}, {41, 100}, {1, "DASHED"});   // red, the table's pattern
  rig.sink->Line({10, 110}, {41, 110}, {5, "dashed"});   // names without regard to case
  rig.sink->Line({10, 120}, {41, 120}, {3, "UNKNOWN"});  // not in the table: solid
  rig.sink->Dot({5, 5}, {7, ""});
  EXPECT_EQ(rig.bytes,
            "PU10,100;PD;PA41,100;PU10,110;PD;PA41,110;PU10,120;PD;PA41,120;PU5,5;PD;PA5,5;");
  std::string row100, row110, row120;
  for (int x = 10; x <= 41; ++x) {
    row100 += static_cast<char>('0' + rig.At(x, 100));
    row110 += static_cast<char>('0' + rig.At(x, 110));
    row120 += static_cast<char>('0' + rig.At(x, 120));
  }
  EXPECT_EQ(row100, "22222222222000002222222222200000");  // FFE0, restarted at the line
  EXPECT_EQ(row110, "11111111111000001111111111100000");
  EXPECT_EQ(row120, "44444444444444444444444444444444");
  EXPECT_EQ(rig.At(5, 5), 7);
}

TEST(PaperSink, CirclesAndArcsOverWholeDegrees) {
  // A circle is one circle command; an arc sends its whole degrees as an arc and the rest of
  // its angle as short lines, so its ends are where the geometry has them.
  for (PrinterKind kind : {PrinterKind::kNec, PrinterKind::kLips}) {
    SinkRig rig(kind);
    rig.sink->Conic(Arc({320, 200}, 50, 0, 360), {7, ""});
    rig.sink->Conic(Arc({300, 200}, 100, 10.5, 45.25), {7, ""});
    const std::vector<PlotPrimitive> p = rig.Primitives();
    ASSERT_FALSE(p.empty()) << PrinterKindName(kind);
    EXPECT_EQ(p[0].kind, PlotPrimitive::Kind::kCircle);
    EXPECT_EQ(p[0].cx, 320);
    EXPECT_EQ(p[0].radius, 50);
    // The rest: one arc and lines, joined end to end, from 10.5 to 55.75 degrees.
    int arcs = 0;
    double reached = 10.5;
    for (size_t i = 1; i < p.size(); ++i) {
      double from = 0, to = 0;
      if (p[i].kind == PlotPrimitive::Kind::kArc) {
        ++arcs;
        from = p[i].startDegrees;
        to = from + p[i].sweepDegrees;
        EXPECT_NEAR(p[i].radius, 100, 1.0) << PrinterKindName(kind);
        EXPECT_EQ(p[i].sweepDegrees, std::floor(p[i].sweepDegrees)) << PrinterKindName(kind);
      } else {
        from = AngleOf({300, 200}, p[i].x1, p[i].y1);
        to = AngleOf({300, 200}, p[i].x2, p[i].y2);
        // Both languages floor their numbers; LIPS floors the second point's difference too.
        EXPECT_NEAR(std::hypot(p[i].x2 - 300, p[i].y2 - 200), 100, 2.5) << PrinterKindName(kind);
      }
      EXPECT_NEAR(from, reached, 0.6) << PrinterKindName(kind) << " primitive " << i;
      reached = to;
    }
    EXPECT_NEAR(reached, 55.75, 0.6) << PrinterKindName(kind);
    EXPECT_EQ(arcs, 1) << PrinterKindName(kind);
  }
  // The plane: the circle's pixels on its rim, not inside.
  SinkRig rig;
  rig.sink->Conic(Arc({320, 200}, 50, 0, 360), {2, ""});
  EXPECT_EQ(rig.At(370, 200), 6);
  EXPECT_EQ(rig.At(320, 250), 6);
  EXPECT_EQ(rig.At(320, 200), 0);
}

TEST(PaperSink, AMirroredArcRunsTheOtherWay) {
  // The parameter clockwise from 0 over 90 degrees: the arc from 270 to 360.
  SinkRig rig;
  rig.sink->Conic({{300, 200}, {100, 0}, {0, -100}, 0, kPi / 2}, {7, ""});
  const std::vector<PlotPrimitive> p = rig.Primitives();
  ASSERT_EQ(p.size(), 1u);
  ASSERT_EQ(p[0].kind, PlotPrimitive::Kind::kArc);
  EXPECT_NEAR(std::fmod(p[0].startDegrees + 360, 360), 270, 1e-6);
  EXPECT_EQ(p[0].sweepDegrees, 90);
}

TEST(PaperSink, AnEllipseAsLinesWithinTheTolerance) {
  SinkRig rig;
  const ConicArc ellipse{{300, 200}, {200, 0}, {0, 60}, 0, 2 * kPi};
  rig.sink->Conic(ellipse, {7, ""});
  const std::vector<PlotPrimitive> p = rig.Primitives();
  ASSERT_GT(p.size(), 16u);
  for (const PlotPrimitive& s : p) {
    ASSERT_EQ(s.kind, PlotPrimitive::Kind::kSegment);
    // Each end on the ellipse, within the floor of the printer's numbers.
    const double e = std::hypot((s.x2 - 300) / 200, (s.y2 - 200) / 60);
    EXPECT_NEAR(e, 1.0, 1.5 / 60);
  }
  EXPECT_EQ(rig.At(500, 200), 7);
  EXPECT_EQ(rig.At(300, 260), 7);
}

TEST(PaperSink, TextsAsConsecutiveLinesThroughTheirMap) {
  // A character the font lacks (F040h, the user-defined area) is its cell's box, a tenth of
  // the cell in from either side: at height 20 on (100, 100), x 102 to 118 and y 100 to 120,
  // one closed polyline sent as four consecutive lines. The map places, turns and mirrors it.
  const struct {
    const char* name;
    Affine map;
    const char* bytes;
  } kCases[] = {
      {"as it stands", Affine{},
       "PU102,100;PD;PA102,120;PU102,120;PD;PA118,120;PU118,120;PD;PA118,100;"
       "PU118,100;PD;PA102,100;"},
      {"mirrored about x = 200", Affine{-1, 0, 0, 1, 400, 0},
       "PU298,100;PD;PA298,120;PU298,120;PD;PA282,120;PU282,120;PD;PA282,100;"
       "PU282,100;PD;PA298,100;"},
      {"a quarter turn about the origin, shifted", Affine{0, -1, 1, 0, 300, 0},
       "PU200,102;PD;PA180,102;PU180,102;PD;PA180,118;PU180,118;PD;PA200,118;"
       "PU200,118;PD;PA200,102;"},
  };
  for (const auto& c : kCases) {
    SinkRig rig;
    TextRecord text;
    text.text = "\xF0\x40";
    text.insert = {100, 100};
    text.height = 20;
    text.pen = {3, "DASHED"};  // green, the plane's 4; characters are drawn solid
    rig.sink->Text(text, c.map);
    EXPECT_EQ(rig.bytes, c.bytes) << c.name;
    EXPECT_EQ(rig.sink->Placeholders(), 1) << c.name;
    const std::vector<PlotPrimitive> p = rig.Primitives();
    ASSERT_EQ(p.size(), 4u) << c.name;
    const Vec2 a = c.map.Apply({102, 110}), b = c.map.Apply({110, 120});
    EXPECT_EQ(rig.At(static_cast<int>(a.x), static_cast<int>(a.y)), 4) << c.name;
    EXPECT_EQ(rig.At(static_cast<int>(b.x), static_cast<int>(b.y)), 4) << c.name;
    const Vec2 inside = c.map.Apply({110, 110});
    EXPECT_EQ(rig.At(static_cast<int>(inside.x), static_cast<int>(inside.y)), 0) << c.name;
  }
}

TEST(PaperSink, ACharacterInkInsideItsCell) {
  // "H" at height 100 on (100, 100): capitals as high as the text, every stroke of the glyph a
  // line, its pixels in the pen's colour inside the cell and on both its stems.
  SinkRig rig;
  TextRecord text;
  text.text = "H";
  text.insert = {100, 100};
  text.height = 100;
  text.pen = {1, ""};
  rig.sink->Text(text, Affine{});
  EXPECT_EQ(rig.sink->Placeholders(), 0);
  const std::vector<PlotPrimitive> p = rig.Primitives();
  ASSERT_GE(p.size(), 12u);  // the outline of an H has twelve sides
  Bounds reach;
  for (const PlotPrimitive& s : p) {
    ASSERT_EQ(s.kind, PlotPrimitive::Kind::kSegment);
    reach.Add(Vec2{s.x1, s.y1});
    reach.Add(Vec2{s.x2, s.y2});
  }
  EXPECT_NEAR(reach.minY, 100, 1);
  EXPECT_NEAR(reach.maxY, 200, 1);
  EXPECT_GT(reach.minX, 100);
  EXPECT_LT(reach.maxX, 200);
  int ink = 0, outside = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (rig.At(x, y) == 0) continue;
      ++ink;
      if (rig.At(x, y) != 2 || x < reach.minX - 1 || x > reach.maxX + 1 || y < 99 || y > 201) {
        ++outside;
      }
    }
  }
  EXPECT_GT(ink, 300);
  EXPECT_EQ(outside, 0);
  // The middle of the crossbar's height, left of the left stem: no ink; on the stems: ink.
  EXPECT_EQ(rig.At(static_cast<int>(reach.minX) - 3, 150), 0);
  EXPECT_EQ(rig.At(static_cast<int>(reach.minX), 120), 2);
  EXPECT_EQ(rig.At(static_cast<int>(reach.maxX), 120), 2);
}

TEST(PaperSink, FillsStayInsideTheirLoops) {
  SinkRig rig;
  // A square with a square hole, even-odd.
  const Vec2 points[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200},
                         {130, 130}, {170, 130}, {170, 170}, {130, 170}};
  const size_t ends[] = {4, 8};
  rig.sink->Fill(points, ends, {4, ""});
  EXPECT_TRUE(rig.bytes.empty());  // fills are not printed
  EXPECT_EQ(rig.At(110, 110), 5);
  EXPECT_EQ(rig.At(190, 150), 5);
  EXPECT_EQ(rig.At(150, 150), 0);  // the hole
  int painted = 0, outside = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (rig.At(x, y) == 0) continue;
      ++painted;
      if (x < 100 || x > 200 || y < 100 || y > 200) ++outside;
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_NEAR(painted, 100 * 100 - 40 * 40, 400);
}

TEST(PaperSink, NothingToAPrinterOfKindNul) {
  SinkRig rig(PrinterKind::kNul);
  rig.sink->Line({0, 0}, {10, 10}, {7, ""});
  rig.sink->Conic(Arc({50, 50}, 10, 0, 90), {7, ""});
  rig.sink->Dot({3, 3}, {7, ""});
  TextRecord text;
  text.text = "A";
  text.height = 5;
  rig.sink->Text(text, Affine{});
  EXPECT_TRUE(rig.bytes.empty());
  EXPECT_EQ(rig.At(5, 5), 7);
}

}  // namespace
}  // namespace mz
