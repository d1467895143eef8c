// The NEC command texts as the printer forms them quickly (integers written directly, pieces
// handed to the port whole) against the same texts formed the plain way: DecimalText of each
// floor, one byte at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "printer/printer.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;

struct NecRig {
  Machine machine;
  test::NoWaitFrontEnd frontEnd;
  Console console{machine};
  PointerFlags pointer;
  JobEnd end = JobEnd::kNone;
  Printer printer{console, pointer, end, PrinterKind::kNec, 35000, 27500};

  explicit NecRig(std::unique_ptr<PrinterSink> sink) {
    machine.frontEnd = &frontEnd;
    machine.pointer.SetPresent(false);
    machine.printer.SetSink(std::move(sink));
  }
  void Line(double x1, double y1, double x2, double y2) {
    PlotPoints points{0.0, x1, y1, x2, y2, 0.0};
    int16_t style = -1;
    PrinterCommand(printer, PrimitiveKind::kLine, points, style, "");
  }
};

std::string Floored(double v) { return DecimalText(std::floor(v)); }

TEST(NecStream, LineIntegersAreTheDecimalTextsOfTheFloors) {
  const double kValues[] = {0.0,
                            -0.0,
                            0.25,
                            -0.25,
                            -1.0,
                            12345.678,
                            -12345.678,
                            4503599627370495.5,
                            9007199254740993.0,
                            9999999999999998.0,
                            -9999999999999998.0,
                            1e16,
                            -1e16,
                            1.5e17,
                            -123456789012345678.0,
                            9.2233720368547758e18,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min()};
  for (double v : kValues) {
    std::string bytes;
    NecRig rig(std::make_unique<test::CaptureSink>(&bytes));
    rig.Line(v, -v, 7.5, v);
    EXPECT_EQ(bytes, "PU" + Floored(v) + "," + Floored(-v) + ";PD;PA7," + Floored(v) + ";") << v;
  }
}

TEST(NecStream, IntegersOfEveryLengthAreTheDecimalTextsOfTheFloors) {
  // Every digit count on both sides of each power of ten, whole and with a fraction, of both
  // signs, then seeded random values of every magnitude up to 10^17.
  std::vector<double> values;
  for (double p = 1; p <= 1e17; p *= 10) {
    for (double d : {-2.0, -1.0, -0.5, 0.0, 0.25, 1.0, 2.0}) {
      values.push_back(p + d);
      values.push_back(-(p + d));
    }
    values.push_back(p * 5 - 1);
    values.push_back(p * 9.99);
  }
  std::mt19937_64 rng(1234);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::pow(10.0, unit(rng) * 17) * (i % 2 ? -1 : 1);
    values.push_back(i % 3 ? std::floor(v) : v);
  }
  std::string bytes, expected;
  NecRig rig(std::make_unique<test::CaptureSink>(&bytes));
  for (double v : values) {
    rig.Line(v, 0, 1, 2);
    expected += "PU" + Floored(v) + ",0;PD;PA1,2;";
  }
  EXPECT_EQ(bytes, expected);
}

TEST(NecStream, NonFiniteCoordinateIsOverflowWithNothingSent) {
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    std::string bytes;
    NecRig rig(std::make_unique<test::CaptureSink>(&bytes));
    EXPECT_EQ(test::ErrorOf([&] { rig.Line(1, 2, 3, v); }), 6) << v;
    EXPECT_EQ(bytes, "") << v;
  }
}

// Through a file sink (whose buffer the port fills directly) with the first byte of a command
// refused: once (retried silently) or twice (the prompt and a key). The byte is then taken, the
// rest of its piece follows, and the file holds the whole commands.
TEST(NecStream, RefusedFirstByteOfACommandIsTakenAgainAndTheRestFollows) {
  test::TempDir dir;
  for (int refusals : {0, 1, 2}) {
    const fs::path file = dir.path() / ("nec" + std::to_string(refusals) + ".prn");
    NecRig rig(MakePrinterSink(file.string()));
    ASSERT_EQ(rig.machine.printer.Initialise(), 255);
    rig.Line(100, 200, 350, 150);
    rig.machine.printer.RefuseNext(refusals);
    if (refusals == 2) rig.machine.keyboard.Push("x");
    rig.Line(-3.5, 0, 0, 0);
    rig.Line(1, 2, 3, 4);
    rig.machine.printer.Close();
    EXPECT_EQ(test::ReadFile(file), "PU100,200;PD;PA350,150;PU-4,0;PD;PA0,0;PU1,2;PD;PA3,4;")
        << refusals;
    EXPECT_TRUE(rig.machine.keyboard.Empty()) << refusals;
  }
}

}  // namespace
}  // namespace mz
