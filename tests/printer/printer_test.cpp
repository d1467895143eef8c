#include "printer/printer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "printer/status_word.hpp"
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
    machine.pointer.SetPresent(false);
    machine.printer.SetSink(std::make_unique<CaptureSink>(&bytes));
    printer.kind = kind;
  }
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
  return "?";
}

TEST(StatusWord, TakenAndUsable) {
  const struct {
    int word;
    bool taken;
  } kBytes[] = {{0, true},     {509, true},  {510, false},   {512, false},
                {1019, false}, {1020, true}, {1024, true},   {1530, false},
                {-1, true},    {-510, true}, {-32768, true}, {32767, true}};
  for (const auto& c : kBytes) {
    EXPECT_EQ(ByteTaken(static_cast<uint16_t>(c.word)), c.taken) << c.word;
  }
  const struct {
    int word;
    bool usable;
  } kInit[] = {{255, true}, {0, false}, {510, false}, {254, false}, {765, true}, {-1, true}};
  for (const auto& c : kInit) {
    EXPECT_EQ(PrinterUsable(static_cast<uint16_t>(c.word)), c.usable) << c.word;
  }
}

TEST(PrinterJob, StartAndEndSequences) {
  {
    Rig rig(PrinterKind::kLips);
    PrinterBeginJob(rig.printer);
    EXPECT_EQ(Hex(rig.bytes),
              "1B 63 1B 3C 1B 5B 26 7D 20 40 21 1E 23 1E 21 30 22 31 1E 24 1E 28 30 30 62 4B 38 "
              "5A 76 3C 1E");
    rig.bytes.clear();
    PrinterEndJob(rig.printer);
    EXPECT_EQ(Hex(rig.bytes), "25 1E 7D 70 1E 0C 0D");
  }
  {
    Rig rig(PrinterKind::kNec);
    PrinterBeginJob(rig.printer);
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
  const double xs = std::cos(90 / kDegreesPerRadian) * 500 + 1000;
  const double ys = std::sin(90 / kDegreesPerRadian) * 500 + 1000;
  ASSERT_GT(xs, 1000.0578);
  ASSERT_LT(ys, 1500.0);
  const std::string expected =
      "PU" + DecimalText(xs) + "," + DecimalText(ys) + ";PD;AA1000,1000,90;";
  EXPECT_EQ(rig.bytes, expected);
  EXPECT_EQ(rig.bytes, "PU1000.057838804525,1499.999996654673;PD;AA1000,1000,90;");
}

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

// A polyline sent at once is the same bytes as its lines sent one by one, in both languages,
// up to an error in one of its numbers or the user's ESC at a refused byte.
TEST(PrinterPolyline, TheBytesOfConsecutiveLineCommands) {
  std::vector<double> longChain;
  for (int i = 0; i < 700; ++i) {
    longChain.push_back(i * 13.7 - 4000.25);
    longChain.push_back(std::sin(i) * 30000.5);
  }
  const struct {
    const char* name;
    std::vector<double> xy;
    long refuseFrom = 0;  // ESC at the prompt of this byte
  } kCases[] = {
      {"a triangle", {100, 200, 350, 150, 100.9, -0.5, 100, 200}},
      {"fractions and signs", {-3.5, 0, 0.99, -1e-9, 12345.6, 27499.99}},
      {"numbers beyond 10^16", {1e17, 5, -2.5e18, 7, 3, 4}},
      {"a long chain", longChain},
      {"one point", {5, 5}},
      {"nothing", {}},
      {"a number that cannot be written", {1, 2, 3, 4, std::nan(""), 6, 7, 8}},
      {"ESC at a refused byte", longChain, 5000},
  };
  for (PrinterKind kind : {PrinterKind::kNec, PrinterKind::kLips, PrinterKind::kNul}) {
    for (const auto& c : kCases) {
      std::string results[2];
      for (int once = 0; once < 2; ++once) {
        Rig rig(kind);
        if (c.refuseFrom > 0) {
          rig.machine.printer.RefuseFrom(c.refuseFrom);
          rig.machine.keyboard.Push("\x1b");
        }
        std::string outcome = "completed";
        try {
          if (once) {
            PrinterPolyline(rig.printer, c.xy);
          } else {
            for (size_t i = 0; i + 3 < c.xy.size(); i += 2) {
              rig.Command(PrimitiveKind::kLine, {c.xy[i], c.xy[i + 1], c.xy[i + 2], c.xy[i + 3]});
            }
          }
        } catch (const ProgramError& e) {
          outcome = "error " + std::to_string(e.number);
        } catch (const ProgramEnd&) {
          outcome = "ended";
        }
        results[once] = outcome + ": " + Hex(rig.bytes);
      }
      EXPECT_EQ(results[1], results[0]) << PrinterKindName(kind) << ", " << c.name;
    }
  }
}

// A run: in HP-GL one pen-down run through its points, as many to a PA as stay within
// kRunCommandBytes; in LIPS the bytes of its lines one by one; drawn, both are the same lines.
TEST(PrinterRun, OnePenDownRunThroughThePoints) {
  const struct {
    const char* name;
    std::vector<double> xy;
    const char* nec;
  } kCases[] = {
      {"a stroke", {100.7, 200, 350, -1.5}, "PU100,200;PD;PA350,-2;"},
      {"three points", {0, 0, 10, 0, 10, 10}, "PU0,0;PD;PA10,0,10,10;"},
      {"a dot", {5, 6}, "PU5,6;PD;PA5,6;"},
      {"nothing", {}, ""},
  };
  for (const auto& c : kCases) {
    Rig rig(PrinterKind::kNec);
    PrinterRun(rig.printer, c.xy);
    EXPECT_EQ(rig.bytes, c.nec) << c.name;
    Rig lips(PrinterKind::kLips), lines(PrinterKind::kLips);
    PrinterRun(lips.printer, c.xy);
    if (c.xy.size() == 2) {
      lines.Command(PrimitiveKind::kLine, {c.xy[0], c.xy[1], c.xy[0], c.xy[1]});
    } else {
      PrinterPolyline(lines.printer, c.xy);
    }
    EXPECT_EQ(Hex(lips.bytes), Hex(lines.bytes)) << c.name;
  }
  // A long run: every PA within the bound, the pen put down once; a point that cannot be
  // written sends what came before it and is error 6.
  std::vector<double> xy;
  for (int i = 0; i < 300; ++i) {
    xy.push_back(10000 + i * 7.25);
    xy.push_back(-20000 + i * i);
  }
  Rig rig(PrinterKind::kNec);
  PrinterRun(rig.printer, xy);
  EXPECT_EQ(rig.bytes.find("PU"), 0u);
  EXPECT_EQ(rig.bytes.find("PU", 1), std::string::npos);
  EXPECT_EQ(rig.bytes.find("PD"), rig.bytes.find(';') + 1);
  size_t commands = 0;
  for (size_t at = rig.bytes.find("PA"); at != std::string::npos; at = rig.bytes.find("PA", at)) {
    const size_t end = rig.bytes.find(';', at);
    EXPECT_LE(end - at, kRunCommandBytes);
    at = end;
    ++commands;
  }
  EXPECT_GT(commands, 10u);
  std::string joined;  // the points as the PA commands give them
  for (size_t at = rig.bytes.find("PA"); at != std::string::npos; at = rig.bytes.find("PA", at)) {
    const size_t end = rig.bytes.find(';', at);
    joined += (joined.empty() ? "" : ",") + rig.bytes.substr(at + 2, end - at - 2);
    at = end;
  }
  std::string expected;
  for (size_t i = 2; i < xy.size(); i += 2) {
    expected += (expected.empty() ? "" : ",") +
                std::to_string(static_cast<int>(std::floor(xy[i]))) + "," +
                std::to_string(static_cast<int>(std::floor(xy[i + 1])));
  }
  EXPECT_EQ(joined, expected);
  xy[401] = std::nan("");
  Rig bad(PrinterKind::kNec);
  EXPECT_EQ(test::ErrorOf([&] { PrinterRun(bad.printer, xy); }), 6);
  EXPECT_NE(bad.bytes.find("PU10000,-20000;PD;PA"), std::string::npos);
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
