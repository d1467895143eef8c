// The shapes of ENTITIES=ALL on the plane and to the printer: primitives in paper coordinates
// (the stream read back by the plotter's parser), and the plane's pixels. The paper is 639 x 399
// units on the plane's 640 x 400 pixels, so a paper unit is a pixel (row 399 - y).
#include "draw/paper_sink.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/pointer_flags.hpp"
#include "entity/tables.hpp"
#include "glyphs/text_layout.hpp"
#include "platform/machine.hpp"
#include "plotter/plot_stream.hpp"
#include "printer/printer.hpp"
#include "tests/support/fill_check.hpp"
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

TEST(PaperSink, TextsAsPenDownRunsThroughTheirMap) {
  // A character the font lacks (F040h, the user-defined area) is its cell's box, a tenth of
  // the cell in from either side: at height 20 on (100, 100), x 102 to 118 and y 100 to 120,
  // one closed polyline sent as one pen-down run of relative moves. The map places, turns and
  // mirrors it.
  const struct {
    const char* name;
    Affine map;
    const char* bytes;
  } kCases[] = {
      {"as it stands", Affine{}, "PU102,100;PD;PR0,20,16,0,0,-20,-16,0;PA;"},
      {"mirrored about x = 200", Affine{-1, 0, 0, 1, 400, 0},
       "PU298,100;PD;PR0,20,-16,0,0,-20,16,0;PA;"},
      {"a quarter turn about the origin, shifted", Affine{0, -1, 1, 0, 300, 0},
       "PU200,102;PD;PR-20,0,0,16,20,0,0,-16;PA;"},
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

// A text's pixels are those of its strokes drawn line by line (the reference of the text
// function's dots, each pixel set once, and of a glyph within one pixel drawn as that pixel),
// however the text stands: below a pixel, across a few, large; turned, slanted, mirrored,
// through a map that shears; with a printer and without. Its printed runs land on the floors of
// the strokes' points, each point that moves the pen.
TEST(PaperSink, TextsSetThePixelsOfTheirStrokes) {
  const char* const kTexts[] = {"AB", "\x93\xfa\x96\x7b", "W=1", "%%u12", "\xF0\x40g", "Hpg"};
  const double kHeights[] = {0.3, 0.7, 1.2, 2.5, 6, 30};
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  const auto next = [&seed](double lo, double hi) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return lo + (hi - lo) * static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  std::vector<TextRecord> texts;
  std::vector<Affine> maps;
  for (int i = 0; i < 300; ++i) {
    TextRecord t;
    t.text = kTexts[i % std::size(kTexts)];
    t.insert = {next(10, 560), next(10, 360)};
    // Some on a pixel's edge, where the plane may round either way.
    if (i % 5 == 0) t.insert = {std::floor(t.insert.x) + 0.5, std::floor(t.insert.y) + 0.5};
    t.height = kHeights[i % std::size(kHeights)];
    t.rotation = i % 3 == 0 ? 0 : next(0, 360);
    t.oblique = i % 4 == 0 ? 15 : 0;
    t.generation = i % 7 == 0 ? 2 : 0;
    t.pen = {static_cast<int16_t>(1 + i % 7), ""};
    texts.push_back(t);
    maps.push_back(i % 6 == 5 ? Affine{1, 0.3, 0, 0.8, 20, -10} : Affine{});
  }
  for (PrinterKind kind : {PrinterKind::kNul, PrinterKind::kNec, PrinterKind::kLips}) {
    SinkRig rig(kind), reference(PrinterKind::kNul);
    std::vector<std::string> expected;
    const auto line = [](double x1, double y1, double x2, double y2) {
      return std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
             std::to_string(y2);
    };
    for (size_t i = 0; i < texts.size(); ++i) {
      rig.sink->Text(texts[i], maps[i]);
      TextStrokes strokes;
      const glyphs::TextShape& shape = strokes.LayOut(
          texts[i], 0, TextTolerance(maps[i], glyphs::kPaperTolerance), nullptr, maps[i]);
      const int16_t colour = PlaneColourOfAci(texts[i].pen.aci);
      for (std::span<const glyphs::Point> polyline : shape.strokes) {
        double lastX = std::floor(polyline[0].x), lastY = std::floor(polyline[0].y);
        bool moved = false;
        for (size_t k = 1; k < polyline.size(); ++k) {
          const glyphs::Point a = polyline[k - 1], b = polyline[k];
          DrawLine(reference.console, a.x, a.y, b.x, b.y, colour, -1);
          const double x = std::floor(b.x), y = std::floor(b.y);
          if (x != lastX || y != lastY) expected.push_back(line(lastX, lastY, x, y));
          moved = moved || x != lastX || y != lastY;
          lastX = x;
          lastY = y;
        }
        if (!moved) expected.push_back(line(lastX, lastY, lastX, lastY));  // the point marked
      }
    }
    int differing = 0, ink = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        differing += rig.At(x, y) != reference.At(x, y);
        ink += reference.At(x, y) != 0;
      }
    }
    EXPECT_EQ(differing, 0) << PrinterKindName(kind);
    EXPECT_GT(ink, 5000);
    if (kind == PrinterKind::kNul) continue;
    std::vector<std::string> landed;
    for (const PlotPrimitive& p : rig.Primitives()) {
      ASSERT_EQ(p.kind, PlotPrimitive::Kind::kSegment);
      landed.push_back(line(p.x1, p.y1, p.x2, p.y2));
    }
    EXPECT_EQ(landed, expected) << PrinterKindName(kind);
  }
}

// The rows of the printer's commands that begin a pen-down run: "PU" in HP-GL.
size_t Runs(const std::string& bytes) {
  size_t n = 0;
  for (size_t at = bytes.find("PU"); at != std::string::npos; at = bytes.find("PU", at + 2)) ++n;
  return n;
}

TEST(PaperSink, AFillAsPenStrokesInsideItsOutline) {
  // A square with a square hole (even-odd), a long thin bar turned by 30 degrees, a triangle
  // and a sliver thinner than the pen. The strokes run the way that needs the fewest, half a
  // pen inside the outline where they meet it, so their ink ends on it (to the floor of the
  // printers' numbers); where the outline runs along them (the hole's top and bottom) or comes
  // to a point (the triangle's tips, a dot each) the ink reaches at most half a pen beyond, as
  // the outline's own line does. The ink covers the area but for its sharp corners, which a
  // round pen does not reach, and the scallops between the rounded ends of the strokes along an
  // outline they meet: 5 units where it runs across them, under 8 where it is slanted. The
  // printers floor their numbers (LIPS the second point's offsets too): 2 units at most.
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  const Vec2 bar0{50, 40};
  const Vec2 along{c, s}, across{-s, c};
  constexpr double kScallop = 8, kFloor = 2;
  const struct {
    const char* name;
    test::Region region;
    size_t most;     // strokes at most
    double beyond;   // how far the ink may reach beyond the outline
    double corners;  // how far from its corners the ink covers it
  } kCases[] = {
      {"a square with a hole",
       {{{{100, 50}, {400, 50}, {400, 350}, {100, 350}},
         {{200, 150}, {300, 150}, {300, 250}, {200, 250}}}},
       2 * 15 + 2,
       kPenWidth / 2,
       13},
      {"a bar along 30 degrees",
       {{{bar0, bar0 + along * 500, bar0 + along * 500 + across * 60, bar0 + across * 60}}},
       3,
       0,
       13},
      // Its corners of 30 and 52 degrees: a round pen reaches r / sin(15 degrees) from the tip.
      {"a triangle", {{{{450, 20}, {630, 60}, {500, 380}}}}, 19, kPenWidth / 2, 60},
      {"a sliver thinner than the pen",
       {{{{100, 370}, {600, 370}, {600, 380}, {100, 380}}}},
       1,
       0,
       0},
  };
  for (PrinterKind kind : {PrinterKind::kNec, PrinterKind::kLips}) {
    for (const auto& k : kCases) {
      SinkRig rig(kind);
      std::vector<Vec2> points;
      std::vector<size_t> ends;
      for (const std::vector<Vec2>& loop : k.region.loops) {
        points.insert(points.end(), loop.begin(), loop.end());
        ends.push_back(points.size());
      }
      rig.sink->Fill(points, ends, {4, ""});
      const size_t runs = Runs(rig.bytes);
      const std::vector<PlotPrimitive> p = rig.Primitives();
      if (kind == PrinterKind::kNec) {
        EXPECT_EQ(runs, p.size()) << k.name;  // a pen-down run a stroke
      }
      const test::FillInk ink = test::CheckFill(k.region, p, kPenWidth / 2, 3, k.corners);
      const std::string what = std::string(PrinterKindName(kind)) + ", " + k.name;
      EXPECT_LE(ink.strokes, k.most) << what;
      if (k.most == 1) {
        // Thinner than the pen: one stroke through its middle, the pen's ink beyond it.
        ASSERT_EQ(p.size(), 1u) << what;
        EXPECT_NEAR(p[0].y1, 375, 1) << what;
        EXPECT_NEAR(p[0].x1, 100 + 12.5, 1) << what;
        EXPECT_NEAR(p[0].x2, 600 - 12.5, 1) << what;
        continue;
      }
      EXPECT_LE(ink.beyond, k.beyond + kFloor) << what;
      EXPECT_LE(ink.gap, kScallop + kFloor) << what;
    }
  }
  // The plane: the square painted in its colour (ACI 4, cyan: the plane's 5), the hole not,
  // nothing outside.
  SinkRig rig;
  const Vec2 points[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200},
                         {130, 130}, {170, 130}, {170, 170}, {130, 170}};
  const size_t ends[] = {4, 8};
  rig.sink->Fill(points, ends, {4, ""});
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

TEST(PaperSink, ABandAsStrokesAlongIt) {
  // A ring from radius 100 to 160 about (320, 200), closed on itself: strokes along it, one
  // pen-down run each, evenly across it from half a pen inside either side; and a straight band
  // from nothing to 80 wide, free at both ends, its strokes fanning out and stopping half a pen
  // short of its ends.
  std::vector<Vec2> left, right;
  for (int i = 0; i <= 90; ++i) {
    const double t = 2 * kPi * (i % 90) / 90;
    left.push_back({320 + 100 * std::cos(t), 200 + 100 * std::sin(t)});
    right.push_back({320 + 160 * std::cos(t), 200 + 160 * std::sin(t)});
  }
  const test::Region ring{
      {test::CircleLoop({320, 200}, 160, 90), test::CircleLoop({320, 200}, 100, 90)}};
  for (PrinterKind kind : {PrinterKind::kNec, PrinterKind::kLips}) {
    SinkRig rig(kind);
    rig.sink->Band(left, right, false, false, {2, ""});
    if (kind == PrinterKind::kNec) {
      EXPECT_EQ(Runs(rig.bytes), 3u);                          // ceil((60 - 25) / 20) + 1 strokes
      EXPECT_NE(rig.bytes.find(";PD;PR"), std::string::npos);  // one run of relative moves
    }
    const std::vector<PlotPrimitive> p = rig.Primitives();
    ASSERT_EQ(p.size(), 3u * 90) << PrinterKindName(kind);
    // Along the band the strokes leave no scallops; the chords of the 90-gon stray by
    // 160 (1 - cos 2) ~ 0.1, the printers' floor by up to 2.
    const test::FillInk ink = test::CheckFill(ring, p, kPenWidth / 2, 4, 0);
    EXPECT_LE(ink.beyond, 2.2) << PrinterKindName(kind);
    EXPECT_LE(ink.gap, 2.2) << PrinterKindName(kind);
    // On the plane: inside the ring in colour 2's plane colour (6), its middle and the
    // outside not.
    EXPECT_EQ(rig.At(320 + 130, 200), 6);
    EXPECT_EQ(rig.At(320, 200 - 130), 6);
    EXPECT_EQ(rig.At(320, 200), 0);
    EXPECT_EQ(rig.At(320 + 170, 200), 0);
  }
  SinkRig rig;
  const Vec2 l[] = {{100, 100}, {500, 140}}, r[] = {{100, 100}, {500, 60}};
  rig.sink->Band(l, r, true, true, {7, ""});
  const std::vector<PlotPrimitive> p = rig.Primitives();
  ASSERT_EQ(p.size(), 4u);  // ceil((80 - 25) / 20) + 1
  for (const PlotPrimitive& s : p) {
    EXPECT_NEAR(std::min(s.x1, s.x2), 100 + 12.5, 1.5);
    EXPECT_NEAR(std::max(s.x1, s.x2), 500 - 12.5, 1.5);
  }
  const test::Region wedge{{{l[0], l[1], r[1]}}};
  const test::FillInk ink = test::CheckFill(wedge, p, kPenWidth / 2, 3, 40);
  EXPECT_LE(ink.gap, 1.5);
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
