#include "printer/printer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "plotter/plot_stream.hpp"
#include "printer/status_word.hpp"
#include "printer_language/printer_codes.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Hex;

using test::CaptureSink;
using test::NoWaitFrontEnd;

struct Rig {
  Machine machine;
  NoWaitFrontEnd frontEnd;
  Console console{machine};
  PointerFlags pointer;
  JobEnd end = JobEnd::kNone;
  std::string bytes;
  Printer printer{console, pointer, end, PrinterKind::kNec, 35000, 27500};

  explicit Rig(PrinterKind kind) {
    machine.frontEnd = &frontEnd;
    // With no pointer present, only keys can answer a prompt; the test for the right button turns
    // it on again.
    machine.pointer.SetPresent(false);
    machine.printer.SetSink(std::make_unique<CaptureSink>(&bytes));
    // The member initialiser always builds an NEC printer with an A3 plot area. Only the kind is
    // replaced here, so the LIPS and NUL tests use the same 35000 x 27500.
    printer.kind = kind;
  }
  // Coordinates go into slots 1 to 5 and slot 0 stays zero. Missing values are zero as well, and
  // values after the fifth are ignored.
  void Command(PrimitiveKind kind, std::vector<double> p, const std::string& text = "") {
    PlotPoints points{};
    for (size_t k = 0; k < p.size() && k < 5; ++k) points[k + 1] = p[k];
    int16_t style = -1;
    PrinterCommand(printer, kind, points, style, text);
  }
};

const char* Name(PrimitiveKind kind) {
  switch (kind) {
    case PrimitiveKind::kLine:
      return "line";
    case PrimitiveKind::kCircle:
      return "circle";
    case PrimitiveKind::kArc:
      return "arc";
    case PrimitiveKind::kTextBox:
      return "text box";
  }
  // The switch has no default, so a compiler can warn about a new kind. This line serves only
  // values outside the enumeration.
  return "?";
}

// The words sit on the edges of the ranges: a byte counts as refused from 510 to 1019, as taken
// again at 1020, and as refused once more at 1530. Words with the top bit set, such as -1 and
// -510, count as taken.
TEST(StatusWord, TakenAndUsable) {
  const struct {
    int word;
    bool taken;
  } kBytes[] = {{0, true},     {509, true},  {510, false},   {512, false},
                {1019, false}, {1020, true}, {1024, true},   {1530, false},
                {-1, true},    {-510, true}, {-32768, true}, {32767, true}};
  for (const auto& c : kBytes) {
    // The table uses signed numbers for readability; the cast gives the 16-bit pattern, so -1 is
    // passed as 65535.
    EXPECT_EQ(ByteTaken(static_cast<uint16_t>(c.word)), c.taken) << c.word;
  }
  const struct {
    int word;
    bool usable;
  } kInit[] = {{255, true}, {0, false}, {510, false}, {254, false}, {765, true}, {-1, true}};
  // Of the multiples of 255 tested, 255 and 765 mean a usable printer and 510 does not.
  for (const auto& c : kInit) {
    EXPECT_EQ(PrinterUsable(static_cast<uint16_t>(c.word)), c.usable) << c.word;
  }
}

TEST(PrinterJob, StartAndEndSequences) {
  {
    Rig rig(PrinterKind::kLips);
    PrinterBeginJob(rig.printer);
    // The plot area is sent in the same encoding as coordinates, just before the final 1E: 62 4B
    // 38 is 35000 and 5A 76 3C is 27500.
    EXPECT_EQ(Hex(rig.bytes),
              "1B 63 1B 3C 1B 5B 26 7D 20 40 21 1E 23 1E 21 30 22 31 1E 24 1E 28 30 30 62 4B 38 "
              "5A 76 3C 1E");
    // Clearing the string lets the end sequence be compared on its own.
    rig.bytes.clear();
    PrinterEndJob(rig.printer);
    EXPECT_EQ(Hex(rig.bytes), "25 1E 7D 70 1E 0C 0D");
  }
  {
    Rig rig(PrinterKind::kNec);
    PrinterBeginJob(rig.printer);
    // The literal is split after each escape because a hex escape takes in every hex digit that
    // follows; "\x1bc1" in one piece would not be ESC, c and 1.
    EXPECT_EQ(rig.bytes,
              "\x1b"
              "c1\x1c"
              "d240.\x1c"
              "fLC0.\x1cYIN;IP;SC35000,0,0,27500;");
    rig.bytes.clear();
    PrinterEndJob(rig.printer);
    EXPECT_EQ(Hex(rig.bytes), "1C 5A 0C 0D 1B 63 31");
  }
}

// A line is sent as its start and the differences to its end, an arc as centre, radius, start
// angle and sweep. Each value is floored on its own, so a sweep of 45.5 goes out as 42 3D = 45.
TEST(PrinterCommand, LipsBytes) {
  const struct {
    PrimitiveKind kind;
    std::vector<double> points;
    const char* hex;
  } kCases[] = {
      {PrimitiveKind::kLine, {100, 200, 350, 150}, "31 46 34 4C 38 4F 3A 43 22 1E"},
      // Differences formed in double precision, then floored: 250.2 -> 250, -49.7 -> -50.
      {PrimitiveKind::kLine, {100.7, 200.2, 350.9, 150.5}, "31 46 34 4C 38 4F 3A 43 22 1E"},
      {PrimitiveKind::kCircle, {1000, 2000, 500}, "35 7E 38 41 7D 30 5F 34 1E"},
      {PrimitiveKind::kArc, {1000, 1000, 500, 0, 90}, "7D 36 30 7E 38 7E 38 5F 34 30 45 3A 1E"},
      {PrimitiveKind::kArc,
       {1000, 1000, 500, -30, 45.5},
       "7D 36 30 7E 38 7E 38 5F 34 41 2E 42 3D 1E"},
  };
  for (const auto& c : kCases) {
    Rig rig(PrinterKind::kLips);
    rig.Command(c.kind, c.points);
    EXPECT_EQ(Hex(rig.bytes), c.hex) << Name(c.kind);
  }
}

// A number without a LIPS number (its floor beyond 32 bits) is error 6 where it is formed: the
// bytes of its command before it are sent.
TEST(PrinterCommand, LipsNumberBeyond32BitsIsOverflow) {
  for (double v : {2147483648.0, -2147483649.0, 1e300, std::nan("")}) {
    Rig rig(PrinterKind::kLips);
    EXPECT_EQ(test::ErrorOf([&] { rig.Command(PrimitiveKind::kCircle, {1000, v, 500}); }), 6) << v;
    EXPECT_EQ(Hex(rig.bytes), "35 7E 38") << v;
  }
}

// Unlike LIPS, the end of a line is written as an absolute position, with each coordinate floored:
// -3.5 becomes -4 and not -3. The arc starts with the pen at centre plus radius, 1000 + 500 = 1500
// for angle 0.
TEST(PrinterCommand, NecTexts) {
  const struct {
    PrimitiveKind kind;
    std::vector<double> points;
    const char* text;
  } kCases[] = {
      {PrimitiveKind::kLine, {100, 200, 350, 150}, "PU100,200;PD;PA350,150;"},
      {PrimitiveKind::kLine, {100.7, 200.2, 350.9, 150.5}, "PU100,200;PD;PA350,150;"},
      {PrimitiveKind::kLine, {-3.5, 0, 0, 0}, "PU-4,0;PD;PA0,0;"},
      {PrimitiveKind::kCircle, {1000, 2000, 500}, "PU1000,2000;PD;CI500;"},
      {PrimitiveKind::kArc, {1000, 1000, 500, 0, 90}, "PU1500,1000;PD;AA1000,1000,90;"},
  };
  for (const auto& c : kCases) {
    Rig rig(PrinterKind::kNec);
    rig.Command(c.kind, c.points);
    EXPECT_EQ(rig.bytes, c.text) << Name(c.kind);
  }
}

TEST(PrinterCommand, NecArcStartPointKeepsItsFraction) {
  Rig rig(PrinterKind::kNec);
  rig.Command(PrimitiveKind::kArc, {1000, 1000, 500, 90, 90});
  // An exact quarter turn would give a cosine of nearly 0 and an x of 1000. The conversion
  // constant is slightly off, which moves the start point by about 0.0578, and the printed text
  // must show this. The test repeats the formula with the same constant.
  const double xs = std::cos(90 / kDegreesPerRadian) * 500 + 1000;
  const double ys = std::sin(90 / kDegreesPerRadian) * 500 + 1000;
  ASSERT_GT(xs, 1000.0578);
  ASSERT_LT(ys, 1500.0);
  const std::string expected =
      "PU" + DecimalText(xs) + "," + DecimalText(ys) + ";PD;AA1000,1000,90;";
  EXPECT_EQ(rig.bytes, expected);
  // The literal pins the digits themselves, so a change of the constant or of DecimalText fails
  // here even though the computed text above would change along with it.
  EXPECT_EQ(rig.bytes, "PU1000.057838804525,1499.999996654673;PD;AA1000,1000,90;");
}

// The upright side is turned by the same inexact quarter turn as the arc above, so the top lies
// just below 1100 and floors to 1099. The box is drawn as left side, top, right side and bottom,
// each as a line command of its own, with a width of one text height per character: 2*100 = 200.
TEST(PrinterCommand, TextBoxLeansByTheQuarterTurn) {
  {
    Rig rig(PrinterKind::kNec);
    rig.Command(PrimitiveKind::kTextBox, {1000, 1000, 100, 0}, "AB");
    EXPECT_EQ(rig.bytes,
              "PU1000,1000;PD;PA1000,1099;PU1000,1099;PD;PA1200,1099;"
              "PU1200,1099;PD;PA1200,1000;PU1000,1000;PD;PA1200,1000;");
  }
  {
    Rig rig(PrinterKind::kLips);
    rig.Command(PrimitiveKind::kTextBox, {1000, 1000, 100, 0}, "AB");
    // Here the lean shows in the differences. The right side goes from slightly more than 1200
    // back to 1200, and that small negative difference floors to -1 (21); its height of just under
    // 100 downwards floors to -100 (46 24).
    EXPECT_EQ(Hex(rig.bytes),
              "31 7E 38 7E 38 30 46 33 1E "
              "31 7E 38 41 44 3B 4C 38 30 1E "
              "31 41 4B 30 41 44 3B 21 46 24 1E "
              "31 7E 38 7E 38 4C 38 30 1E");
  }
  {  // two double-byte characters make a box two heights wide
    Rig rig(PrinterKind::kNec);
    rig.Command(PrimitiveKind::kTextBox, {1000, 1000, 100, 0}, "日本");
    EXPECT_NE(rig.bytes.find("PA1200,1099;"), std::string::npos) << rig.bytes;
  }
  {  // the empty text collapses the box to its left side; four commands still go
    Rig rig(PrinterKind::kNec);
    rig.Command(PrimitiveKind::kTextBox, {1000, 1000, 100, 0}, "");
    EXPECT_EQ(rig.bytes,
              "PU1000,1000;PD;PA1000,1099;PU1000,1099;PD;PA1000,1099;"
              "PU1000,1099;PD;PA1000,1000;PU1000,1000;PD;PA1000,1000;");
  }
}

// The plane and the printer form the width of a box in their own order of products (cosine
// times count or times height first), which can differ in a last unit: at 30 degrees, height
// 100 and three characters they do.
TEST(TextOutlineOf, PlaneAndPrinterKeepTheirOrderOfProducts) {
  const double c = std::cos(30 / kDegreesPerRadian), s = std::sin(30 / kDegreesPerRadian);
  ASSERT_NE(c * 3 * 100, c * 100 * 3);
  const TextOutline plane = TextOutlineOf(0, 0, 100, 30, 3, TextOutlineFor::kPlane);
  const TextOutline printer = TextOutlineOf(0, 0, 100, 30, 3, TextOutlineFor::kPrinter);
  EXPECT_EQ(plane.x7, c * 3 * 100);
  EXPECT_EQ(plane.y7, s * 3 * 100);
  EXPECT_EQ(printer.x7, c * 100 * 3);
  EXPECT_EQ(printer.y7, s * 100 * 3);
  EXPECT_EQ(plane.x3, printer.x3);
  EXPECT_EQ(plane.y3, printer.y3);
  EXPECT_EQ(plane.x5, plane.x7 + plane.x3);
  EXPECT_EQ(printer.x5, printer.x7 + printer.x3);
}

// A box beyond the doubles: the plane's is error 6 before anything is drawn; the printer's
// sides go to their line commands as they are, so the left side, whose corners are finite,
// is sent before the error.
TEST(TextOutlineOf, BeyondTheDoubles) {
  EXPECT_EQ(test::ErrorOf([] { TextOutlineOf(0, 0, 1e308, 0, 2, TextOutlineFor::kPlane); }), 6);
  const TextOutline box = TextOutlineOf(0, 0, 1e308, 0, 2, TextOutlineFor::kPrinter);
  EXPECT_TRUE(std::isfinite(box.x3) && std::isfinite(box.y3));
  EXPECT_FALSE(std::isfinite(box.x5));
  const auto sent = [](PrinterKind kind) {
    Rig rig(kind);
    const auto command = [&] { rig.Command(PrimitiveKind::kTextBox, {0, 0, 1e308, 0}, "AB"); };
    EXPECT_EQ(test::ErrorOf(command), 6) << PrinterKindName(kind);
    return rig.bytes;
  };
  EXPECT_EQ(sent(PrinterKind::kNec), "PU0,0;PD;PA" + DecimalText(std::floor(box.x3)) + "," +
                                         DecimalText(std::floor(box.y3)) + ";");
  // LIPS: the offset of the left side's end is already beyond 32 bits.
  EXPECT_EQ(Hex(sent(PrinterKind::kLips)), "31 30 30");
}

TEST(PrinterCommand, NothingForTheNulPrinter) {
  Rig rig(PrinterKind::kNul);
  for (const auto kind : {PrimitiveKind::kLine, PrimitiveKind::kCircle, PrimitiveKind::kArc,
                          PrimitiveKind::kTextBox}) {
    rig.Command(kind, {1, 2, 3, 4, 5}, "AB");
  }
  PrinterBeginJob(rig.printer);  // the check still answers; no job bytes for this kind
  PrinterEndJob(rig.printer);
  EXPECT_EQ(rig.bytes, "");
}

// Runs as bytes: NEC one line as the line command, more as relative moves back to absolute
// ones; LIPS the line command with an offset for each further point. Every point lands on its
// floor, and a point on the one before it is passed over.
TEST(PrinterRun, RunsAsTheirCommands) {
  const struct {
    const char* name;
    std::vector<double> xy;
    const char* nec;
    const char* lips;  // hex
  } kCases[] = {
      {"a triangle",
       {100, 200, 350, 150, 100.9, -0.5, 100, 200},
       "PU100,200;PD;PR250,-50,-250,-151,0,201;PA;",
       "31 46 34 4C 38 4F 3A 43 22 4F 2A 49 27 30 4C 39 1E"},
      {"one line, fractions floored",
       {100.7, 200.2, 350.9, 150.5},
       "PU100,200;PD;PA350,150;",
       "31 46 34 4C 38 4F 3A 43 22 1E"},
      {"points on the one before them are passed over",
       {0.2, 0.9, 0.7, 0.1, 5, 5, 5.5, 5.5, 0, 0},
       "PU0,0;PD;PR5,5,-5,-5;PA;",
       "31 30 30 35 35 25 25 1E"},
      {"two lines, the second back to the start",
       {10, 10, 20, 10.5, 10, 10},
       "PU10,10;PD;PR10,0,-10,0;PA;",
       "31 3A 3A 3A 30 2A 30 1E"},
      {"all on one point: the point marked",
       {7.5, 7.5, 7.9, 7.1},
       "PU7,7;PD;PA7,7;",
       "31 37 37 30 30 1E"},
      {"one line after points that do not move the pen",
       {1, 1, 1.5, 1.5, 9, 1},
       "PU1,1;PD;PA9,1;",
       "31 31 31 38 30 1E"},
      {"negative numbers",
       {-3.5, 0, 0.99, -1e-9, -20, 30},
       "PU-4,0;PD;PR4,-1,-20,31;PA;",
       "31 24 30 34 21 41 24 41 3F 1E"},
      {"one point: a dot", {5.5, 6}, "PU5,6;PD;PA5,6;", "31 35 36 30 30 1E"},
      {"nothing", {}, "", ""},
  };
  for (const auto& c : kCases) {
    Rig nec(PrinterKind::kNec);
    PrinterRun(nec.printer, c.xy);
    EXPECT_EQ(nec.bytes, c.nec) << c.name;
    Rig lips(PrinterKind::kLips);
    PrinterRun(lips.printer, c.xy);
    EXPECT_EQ(Hex(lips.bytes), c.lips) << c.name;
    Rig nul(PrinterKind::kNul);
    PrinterRun(nul.printer, c.xy);
    EXPECT_EQ(nul.bytes, "") << c.name;
  }
}

// A run as the plotter reads it back: the lines from each point's floor to the next that lands
// elsewhere, in one job of each language; long runs go as several commands, each within the
// longest command a reader looks for.
TEST(PrinterRun, ReadBackLandsOnTheFloorsOfItsPoints) {
  const auto line = [](double x1, double y1, double x2, double y2) {
    char text[128];
    std::snprintf(text, sizeof text, "%.17g,%.17g %.17g,%.17g", x1, y1, x2, y2);
    return std::string(text);
  };
  std::vector<double> chain, small, huge;
  for (int i = 0; i < 700; ++i) {
    chain.push_back(i * 13.7 - 4000.25);
    chain.push_back(std::sin(i) * 20000.5);
    small.push_back(1000 + 3 * std::cos(i * 0.1) + i * 0.01);
    small.push_back(1000 + 3 * std::sin(i * 0.1));
  }
  for (int i = 0; i < 60; ++i) {
    huge.push_back(i % 2 == 0 ? 1e17 + i * 1e15 : -2.5e18);
    huge.push_back(i * 7.5);
  }
  const struct {
    const char* name;
    std::vector<double> xy;
    bool lips;  // LIPS carries the numbers too
  } kCases[] = {{"a long chain", chain, true},
                {"a small wiggle, many points on one", small, true},
                {"numbers beyond 10^16", huge, false}};
  for (const auto& c : kCases) {
    std::vector<std::string> expected;
    double lastX = 0, lastY = 0;
    for (size_t i = 0; i + 1 < c.xy.size(); i += 2) {
      const double x = std::floor(c.xy[i]), y = std::floor(c.xy[i + 1]);
      if (i > 0 && (x != lastX || y != lastY)) {
        expected.push_back(line(lastX, lastY, x, y));
      }
      lastX = x;
      lastY = y;
    }
    for (PrinterKind kind : {PrinterKind::kNec, PrinterKind::kLips}) {
      if (kind == PrinterKind::kLips && !c.lips) continue;
      Rig rig(kind);
      PrinterBeginJob(rig.printer);
      const size_t start = rig.bytes.size();
      PrinterRun(rig.printer, c.xy);
      const std::string run = rig.bytes.substr(start);
      PrinterEndJob(rig.printer);
      const ParsedPlot plot = ParsePlot(rig.bytes);
      EXPECT_TRUE(plot.problems.empty()) << c.name << " " << PrinterKindName(kind);
      ASSERT_EQ(plot.jobs.size(), 1u) << c.name;
      std::vector<std::string> landed;
      for (const PlotPrimitive& p : plot.jobs[0].primitives) {
        EXPECT_EQ(p.kind, PlotPrimitive::Kind::kSegment);
        landed.push_back(line(p.x1, p.y1, p.x2, p.y2));
      }
      EXPECT_EQ(landed, expected) << c.name << " " << PrinterKindName(kind);
      // Each command within the longest a reader looks for.
      const char end = kind == PrinterKind::kNec ? ';' : kLipsCommandEnd;
      const size_t longest = kind == PrinterKind::kNec ? kHpglLongestCommand : kLipsLongestCommand;
      size_t from = 0, most = 0;
      for (size_t at = run.find(end); at != std::string::npos; at = run.find(end, from)) {
        most = std::max(most, at + 1 - from);
        from = at + 1;
      }
      EXPECT_EQ(from, run.size()) << c.name;
      EXPECT_LE(most, longest) << c.name << " " << PrinterKindName(kind);
      EXPECT_GT(most, longest * 3 / 4) << c.name << " " << PrinterKindName(kind);
    }
  }
}

// A point that cannot be sent ends the run: what came before it goes out as a closed run, then
// error 6 (the first point alone as its dot); a first point that cannot be sent sends nothing.
// The user's ESC at a refused byte ends the program with the bytes before it sent.
TEST(PrinterRun, APointThatCannotBeSentEndsTheRun) {
  const double nan = std::nan("");
  const struct {
    const char* name;
    PrinterKind kind;
    std::vector<double> xy;
    const char* bytes;  // NEC as text, LIPS in hex
  } kCases[] = {
      {"NEC: not finite after two lines",
       PrinterKind::kNec,
       {1, 2, 3, 4, 5, 6, nan, 8, 9, 9},
       "PU1,2;PD;PR2,2,2,2;PA;"},
      {"NEC: not finite after one line",
       PrinterKind::kNec,
       {1, 2, 3, 4, INFINITY, 6},
       "PU1,2;PD;PA3,4;"},
      {"NEC: not finite second point", PrinterKind::kNec, {1, 2, nan, 4, 5, 6}, "PU1,2;PD;PA1,2;"},
      {"NEC: not finite first point", PrinterKind::kNec, {nan, 2, 3, 4}, ""},
      {"LIPS: beyond its numbers",
       PrinterKind::kLips,
       {1, 2, 3, 4, 5, 6, 3e9, 8},
       "31 31 32 32 32 32 32 1E"},
      {"LIPS: an offset beyond its numbers",
       PrinterKind::kLips,
       {1, 2, 2e9, 2, -2e9, 2},
       "31 31 32 5C 75 64 7F 3F 30 1E"},
      {"LIPS: not finite second point", PrinterKind::kLips, {1, 2, nan, 4}, "31 31 32 30 30 1E"},
  };
  for (const auto& c : kCases) {
    Rig rig(c.kind);
    EXPECT_EQ(test::ErrorOf([&] { PrinterRun(rig.printer, c.xy); }), 6) << c.name;
    EXPECT_EQ(c.kind == PrinterKind::kNec ? rig.bytes : Hex(rig.bytes), c.bytes) << c.name;
  }
  std::vector<double> chain;
  for (int i = 0; i < 6000; ++i) {
    chain.push_back(i * 3.0);
    chain.push_back(i % 7);
  }
  for (PrinterKind kind : {PrinterKind::kNec, PrinterKind::kLips}) {
    Rig whole(kind);
    PrinterRun(whole.printer, chain);
    Rig rig(kind);
    rig.machine.printer.RefuseFrom(5000);
    rig.machine.keyboard.Push("\x1b");
    ASSERT_GT(whole.bytes.size(), 5000u);
    EXPECT_THROW(PrinterRun(rig.printer, chain), ProgramEnd) << PrinterKindName(kind);
    EXPECT_EQ(rig.bytes, whole.bytes.substr(0, 4999)) << PrinterKindName(kind);
  }
}

TEST(CharacterCount, ShiftJisCharactersCountOnce) {
  const struct {
    std::string text;
    int count;
  } kCases[] = {
      {"", 0},
      {"ABC", 3},
      {"日本", 2},
      {"日A", 2},
      {"A日本ｶﾅ1", 6},            // half-width kana are single bytes
      {std::string("A\x82"), 1},  // a lead byte at the very end is not counted
  };
  for (const auto& c : kCases) EXPECT_EQ(CharacterCount(c.text), c.count) << test::ToUtf8(c.text);
  // The count has to fit in a signed 16-bit number; 32768 characters are one too many.
  EXPECT_EQ(test::ErrorOf([&] { CharacterCount(std::string(32768, 'A')); }), 6);
}

TEST(PrinterSendByte, OneSilentRetryThenThePrompt) {
  {  // one refusal, then taken: no message
    Rig rig(PrinterKind::kNec);
    rig.machine.printer.RefuseNext(1);
    PrinterSendByte(rig.printer, int16_t{0x41});
    EXPECT_EQ(rig.bytes, "A");
    EXPECT_EQ(test::ToUtf8(rig.machine.text.RowBytes(23)), std::string(80, ' '));
  }
  // Two refusals: the prompt, a key, the same byte again inside the text window the job had
  // (the whole screen of the hard copy, or a narrower one); the job goes on, its end unset.
  for (auto [top, bottom] : {std::pair{1, 25}, std::pair{5, 17}}) {
    Rig rig(PrinterKind::kNec);
    rig.machine.text.SetWindow(top, bottom);
    rig.machine.printer.RefuseNext(2);
    rig.machine.keyboard.Push("x");
    PrinterSendByte(rig.printer, int16_t{0x41});
    EXPECT_EQ(rig.bytes, "A");
    EXPECT_EQ(rig.machine.text.RowBytes(23), std::string(80, ' '));  // cleared afterwards
    EXPECT_EQ(rig.machine.text.WindowTop(), top);
    EXPECT_EQ(rig.machine.text.WindowBottom(), bottom);
    EXPECT_EQ(rig.end, JobEnd::kNone);
  }
  {  // every refusal after the first shows the prompt again
    Rig rig(PrinterKind::kNec);
    rig.machine.printer.RefuseNext(4);
    rig.machine.keyboard.Push("x");
    rig.machine.keyboard.Push("y");
    rig.machine.keyboard.Push(std::string("\0H", 2));
    PrinterSendByte(rig.printer, int16_t{0x42});
    EXPECT_EQ(rig.bytes, "B");
    EXPECT_TRUE(rig.machine.keyboard.Empty());
  }
}

TEST(PrinterSendByte, EscCtrlZOrRightButtonEndTheProgram) {
  for (const std::string& key : {std::string("\x1b"), std::string("\x1a"), std::string()}) {
    Rig rig(PrinterKind::kNec);
    rig.machine.printer.RefuseNext(1000);
    if (key.empty()) {
      rig.machine.pointer.SetPresent(true);
      rig.machine.pointer.PressRight();
    } else {
      rig.machine.keyboard.Push(key);
    }
    EXPECT_THROW(PrinterSendByte(rig.printer, int16_t{0x41}), ProgramEnd);
    EXPECT_EQ(rig.bytes, "");
    EXPECT_EQ(rig.end, JobEnd::kPrinterRefused);
    // The prompt stood on the message line, in red, before it was answered.
  }
}

TEST(PrinterBeginJob, NoPrinterEndsTheProgramAfterAKey) {
  Rig rig(PrinterKind::kNec);
  rig.machine.printer.SetSink(nullptr);
  rig.machine.keyboard.Push("x");
  EXPECT_THROW(PrinterBeginJob(rig.printer), ProgramEnd);
  const std::string first = "プリンターが使用できませんので、プログラムを終了します。";
  const std::string second = "確認して何かキーを押して下さい。";
  EXPECT_EQ(rig.machine.text.RowBytes(1), first + std::string(80 - first.size(), ' '));
  EXPECT_EQ(rig.machine.text.RowBytes(2), second + std::string(80 - second.size(), ' '));
  EXPECT_EQ(rig.machine.text.At(1, 1).colour, 2);
  EXPECT_EQ(rig.end, JobEnd::kNoPrinter);
}

}  // namespace
}  // namespace mz
