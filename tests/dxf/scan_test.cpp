// The data check (measured entities, positioning, progress line, ESC) and the header scan,
// over small drawings on a temporary drive C:, and every corpus drawing without a crash.
#include "dxf/scan.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "platform/machine.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

// Lines joined with CR LF, the last one too.
std::string Drawing(std::initializer_list<std::string_view> lines) {
  std::string out;
  // Each line costs its length plus two bytes for CR LF; the tests that expect exact file sizes
  // depend on this. The list alternates group codes and values, so an entry left out shifts each
  // pair after it.
  for (std::string_view line : lines) out.append(line).append("\r\n");
  return out;
}

// Turning both sides into text lets EXPECT_EQ show all four numbers when a case fails. The max
// corner comes first, as in the brace lists: {5, 7, 1, 2} is max 5,7 and min 1,2.
std::string ExtentsText(const Extents& e) {
  return "max " + std::to_string(e.maxX) + "," + std::to_string(e.maxY) + " min " +
         std::to_string(e.minX) + "," + std::to_string(e.minY);
}

// An inverted rectangle, max below min, so that the first measured point replaces both corners:
// for X = 5, the larger of -30000 and 5 and the smaller of 30000 and 5 are both 5. A drawing with
// nothing measured keeps these values.
constexpr Extents kStartExtents{-30000, -30000, 30000, 30000};

// GoogleTest builds a new fixture for each test, but the scans inside one test share the machine,
// the measures and the last key. Some tests use this to check what a scan resets and what it
// keeps.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { machine.dos.MapDrive('C', dir.path()); }

  // Replaces the same A.DXF on each call, then scans it through the mapped drive. The measures are
  // deliberately not cleared here, so a value left by an earlier scan stays visible unless the
  // scan itself resets it.
  void Scan(std::string_view bytes) {
    test::WriteFile(dir.path() / "A.DXF", bytes);
    ScanDrawingExtents(console, "C:\\A.DXF", measures, lastKey);
  }

  // Declared before the machine, so it is destroyed after it and the directory outlives the drive
  // mapped onto it.
  test::TempDir dir;
  Machine machine;
  // Must stay below the machine: members are initialised in the order of declaration, and the
  // console is built from it.
  Console console{machine};
  DrawingMeasures measures;
  std::string lastKey;
};

TEST_F(ScanTest, MeasuresTheEntitiesByTheirCoordinates) {
  struct {
    const char* name;
    std::string drawing;
    Extents expected;
  } kCases[] = {
      {"line alone",
       Drawing({"  0", "LINE", "  8", "0", " 10", "1", " 20", "2", " 30", "0", " 11", "5", " 21",
                "7", " 31", "0", "  0", "EOF"}),
       {5, 7, 1, 2}},
      {"circle alone",
       Drawing({"  0", "CIRCLE", " 10", "10", " 20", "10", " 40", "5", "  0", "EOF"}),
       {15, 15, 5, 5}},
      {"a circle without radius takes the radius of the circle before",
       Drawing({"  0", "CIRCLE", " 10", "10", " 20", "10", " 40", "5", "  0", "CIRCLE", " 10",
                "100", " 20", "100", "  0", "EOF"}),
       {105, 105, 5, 5}},
      {"an arc is not measured",
       Drawing({"  0", "ARC", " 10", "500", " 20", "500", " 40", "1000", " 50", "0", " 51", "90",
                "  0", "EOF"}),
       kStartExtents},
      {"a polyline through its vertices only",
       Drawing({"  0", "POLYLINE", " 66", "1",  " 10", "-900",   " 20", "900",
                "  0", "VERTEX",   " 10", "0",  " 20", "0",      "  0", "VERTEX",
                " 10", "100",      " 20", "50", "  0", "SEQEND", "  0", "EOF"}),
       {100, 50, 0, 0}},
      {"text by its insertion and alignment points",
       Drawing({"  0", "TEXT", " 10", "3",  " 20", "4", " 40", "250",  "  1", "ABC",
                " 72", "1",    " 11", "8",  " 21", "9", "  0", "TEXT", " 10", "3",
                " 20", "4",    " 40", "99", "  1", "X", "  0", "EOF"}),
       {8, 9, 3, 4}},
      {"every code from 10 to 19 and from 20 to 29; 30 ignored",
       Drawing({"  0", "SOLID", " 10", "1",  " 20", "1",  " 30", "-500", " 13", "19",
                " 23", "-29",   " 19", "-3", " 29", "40", " 39", "9999", "  0", "EOF"}),
       {19, 40, -3, -29}},
      {"POINT, TRACE and POLY",
       Drawing({"  0", "POINT", " 10", "-1",   " 20", "-2", "  0", "TRACE", " 12", "6",
                " 22", "7",     "  0", "POLY", " 10", "8",  " 20", "-9",    "  0", "EOF"}),
       {8, 7, -1, -9}},
      {"a layer named LINE on an arc measures the rest of the arc",
       Drawing(
           {"  0", "ARC", "  8", "LINE", " 10", "50", " 20", "60", " 40", "1000", "  0", "EOF"}),
       {50, 60, 50, 60}},
      {"names are compared exactly",
       Drawing({"  0", "line", " 10", "1",      " 20", "1", "  0", "LINES", " 10", "2",
                " 20", "2",    "  0", "\tLINE", " 10", "3", " 20", "3",     "  0", "EOF"}),
       kStartExtents},
      {"before ENTITIES nothing is measured when there is no header",
       Drawing({"  0", "SECTION", "  2", "BLOCKS",  "  0", "LINE",     " 10", "-70",  " 20", "-80",
                "  0", "ENDSEC",  "  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", " 10", "1",
                " 20", "2",       "  0", "ENDSEC",  "  0", "EOF"}),
       {1, 2, 1, 2}},
      {"after a header the blocks are measured too",
       Drawing({"  0", "SECTION",  "  2", "HEADER",  "  9", "$ACADVER", "  1", "AC1009",
                "  0", "ENDSEC",   "  0", "SECTION", "  2", "BLOCKS",   "  0", "LINE",
                " 10", "-70",      " 20", "-80",     "  0", "ENDSEC",   "  0", "SECTION",
                "  2", "ENTITIES", "  0", "LINE",    " 10", "1",        " 20", "2",
                "  0", "ENDSEC",   "  0", "EOF"}),
       {1, 2, -70, -80}},
      {"the last group of the file is measured",
       Drawing({"  0", "LINE", " 10", "1", " 20", "2", " 11", "3", " 21", "4"}),
       {3, 4, 1, 2}},
  };
  // The cases share one set of measures, so each also checks that the scan starts its extents
  // afresh. The arc case comes after a circle that ended at {105, 105, 5, 5} and must still give
  // the start values.
  for (const auto& c : kCases) {
    Scan(c.drawing);
    EXPECT_EQ(ExtentsText(measures.drawingExtents), ExtentsText(c.expected)) << c.name;
    // No key was typed, so the scan must leave the last key empty.
    EXPECT_EQ(lastKey, "") << c.name;
  }
}

TEST_F(ScanTest, ShowsTheFileSizeAndTheBytesReadOnTheMessageLine) {
  std::string drawing;
  // Ten entities with a one-digit X take 43 bytes each and ninety with two digits take 44, which
  // makes 4,390; the EOF groups add 10 for a file of 4,400 bytes.
  for (int i = 0; i < 100; ++i) {
    drawing +=
        Drawing({"  0", "LINE", " 10", std::to_string(i), " 20", "2", " 11", "5", " 21", "7"});
  }
  drawing += Drawing({"  0", "EOF"});
  Scan(drawing);
  // The figure of the last pass: the bytes up to the last LINE, in whole 128-byte blocks.
  ASSERT_EQ(drawing.size(), 4400u);
  // The last entity starts at byte 4,346 and its LINE value ends at 4,357, which holds 34 whole
  // blocks: 34 * 128 = 4,352.
  ASSERT_EQ((drawing.rfind("LINE\r\n") + 6) / 128 * 128, 4352u);
  // The full row of 80 columns: 25 for the blank and the twelve double-width characters, 12
  // blanks, 26 for the count and 17 blanks.
  const std::string expected = " データのチェック中・・・" + std::string(12, ' ') +
                               "     4,352/     4,400 Byte" + std::string(17, ' ');
  EXPECT_EQ(test::ToUtf8(machine.text.RowBytes(23)), test::ToUtf8(expected));
  EXPECT_EQ(machine.text.At(23, 2).colour, 18);
  EXPECT_EQ(machine.text.At(23, 38).colour, 2);
  EXPECT_EQ(machine.text.At(23, 63).colour, 2);
  // X runs from the first entity's 0 to the last one's 99, with the second points at 5 in between;
  // Y is 2 or 7 throughout.
  EXPECT_EQ(ExtentsText(measures.drawingExtents), ExtentsText({99, 7, 0, 2}));
}

TEST_F(ScanTest, EscTypedAheadStopsAtTheNextPoll) {
  std::string drawing;
  for (int i = 0; i < 100; ++i) {
    drawing += Drawing({"  0", "LINE", " 10", std::to_string(i), " 20", std::to_string(i)});
  }
  drawing += Drawing({"  0", "EOF"});
  struct {
    // One key is taken for each LINE, and the LINE at which ESC is taken is still measured. With
    // four keys before it, ESC falls to the fifth LINE, so the extents reach 4,4.
    int keysBefore;  // other keys typed before ESC
    Extents expected;
  } kCases[] = {
      {0, {0, 0, 0, 0}},
      {4, {4, 4, 0, 0}},
  };
  for (const auto& c : kCases) {
    for (int i = 0; i < c.keysBefore; ++i) machine.keyboard.Push("a");
    machine.keyboard.Push(key::kEsc);
    Scan(drawing);
    EXPECT_EQ(lastKey, key::kEsc);
    EXPECT_EQ(ExtentsText(measures.drawingExtents), ExtentsText(c.expected)) << c.keysBefore;
    // ESC itself must be consumed as well, since the next case types its keys into the same
    // keyboard.
    EXPECT_TRUE(machine.keyboard.Empty());
  }
  // The count stays at the figure of the last pass.
  EXPECT_EQ(test::ToUtf8(machine.text.RowBytes(23).substr(37, 26)), "         0/     2,890 Byte");
}

TEST_F(ScanTest, AnyOtherKeyIsTakenAndTheScanGoesOn) {
  machine.keyboard.Push("a");
  machine.keyboard.Push("b");
  // Two keys for three LINEs: the first two polls take "a" and "b", the third finds nothing, and
  // the last LINE still extends the maximum to 5,6.
  Scan(Drawing({"  0", "LINE", " 10", "1",    " 20", "2", "  0", "LINE", " 10", "3",
                " 20", "4",    "  0", "LINE", " 10", "5", " 20", "6",    "  0", "EOF"}));
  EXPECT_EQ(ExtentsText(measures.drawingExtents), ExtentsText({5, 6, 1, 2}));
  EXPECT_EQ(lastKey, "");
  EXPECT_TRUE(machine.keyboard.Empty());
}

// Wraps the groups in a HEADER section and adds an empty ENTITIES section, so no entity follows
// the header. The groups must be whole pairs of code and value, or ENDSEC would be read as a code.
std::string Header(std::initializer_list<std::string_view> groups) {
  std::string out = Drawing({"  0", "SECTION", "  2", "HEADER"});
  for (std::string_view line : groups) out.append(line).append("\r\n");
  return out + Drawing({"  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC",
                        "  0", "EOF"});
}

// The first coordinate after a variable decides, and the next value goes with it. In the
// upper-right case 100 beats 0 and brings 50, then 420 beats 100 and brings 297. After 500,10 the
// 420 loses, so its 297 is dropped although it is larger than 10.
TEST_F(ScanTest, TheHeaderScanComparesFromZeroAndTheOtherCoordinateTravels) {
  struct {
    const char* name;
    std::string drawing;
    Extents expected;
  } kCases[] = {
      {"lower-left above zero stays at zero",
       Header(
           {"  9", "$EXTMIN", " 10", "10", " 20", "20", "  9", "$LIMMIN", " 10", "0", " 20", "0"}),
       {0, 0, 0, 0}},
      {"lower-left below zero",
       Header(
           {"  9", "$EXTMIN", " 10", "-5", " 20", "3", "  9", "$LIMMIN", " 10", "0", " 20", "0"}),
       {0, 0, -5, 3}},
      {"upper-right: the larger X brings its Y",
       Header({"  9", "$EXTMAX", " 10", "100", " 20", "50", "  9", "$LIMMAX", " 10", "420", " 20",
               "297"}),
       {420, 297, 0, 0}},
      {"the Y is not compared on its own",
       Header({"  9", "$EXTMAX", " 10", "500", " 20", "10", "  9", "$LIMMAX", " 10", "420", " 20",
               "297"}),
       {500, 10, 0, 0}},
      {"Y first: compared on Y and the X travels with it",
       Header(
           {"  9", "$LIMMIN", " 20", "-7", " 10", "9", "  9", "$LIMMAX", " 20", "30", " 10", "-4"}),
       {-4, 30, 9, -7}},
      {"the travelling value is taken whatever its code",
       Header(
           {"  9", "$EXTMIN", " 10", "-1", " 30", "-2", "  9", "$EXTMAX", " 10", "6", " 70", "8"}),
       {6, 8, -1, -2}},
      {"a 3D point: the Z is passed over like any other group",
       Header({"  9", "$EXTMIN", " 10", "-1", " 20", "-2", " 30", "-3", "  9", "$EXTMAX", " 10",
               "1", " 20", "2", " 30", "3"}),
       {1, 2, -1, -2}},
  };
  for (const auto& c : kCases) {
    // Values that no case expects, set before each scan: they would show up in the result if a
    // header did not reset the extents to zero.
    measures.headerExtents = {11, 12, 13, 14};
    Scan(c.drawing);
    EXPECT_EQ(ExtentsText(measures.headerExtents), ExtentsText(c.expected)) << c.name;
  }
}

TEST_F(ScanTest, HeaderExtentsAreZeroWithoutVariablesAndKeptWithoutHeader) {
  measures.headerExtents = {11, 12, 13, 14};
  // Without a HEADER section the scan must leave the preset values alone; the second scan has a
  // header but no extents variable, and that alone brings them to zero.
  Scan(Drawing({"  0", "LINE", " 10", "1", " 20", "2", "  0", "EOF"}));
  EXPECT_EQ(ExtentsText(measures.headerExtents), ExtentsText({11, 12, 13, 14}));
  Scan(Header({"  9", "$ACADVER", "  1", "AC1009"}));
  EXPECT_EQ(ExtentsText(measures.headerExtents), ExtentsText({0, 0, 0, 0}));
}

// The order of the steps matters, as each starts from the height the one before left. The third
// and fourth expect 2.5 only because the second set it, and the last shows that the 7 of $DIMTXT
// is not taken.
TEST_F(ScanTest, DefaultTextHeightIsKeptBetweenDrawings) {
  struct {
    std::string drawing;
    double expected;
  } kSteps[] = {
      {Drawing({"  0", "LINE", "  0", "EOF"}), 0.0},
      {Header({"  9", "$TEXTSIZE", " 40", "2.5"}), 2.5},
      {Header({"  9", "$ACADVER", "  1", "AC1009"}), 2.5},
      {Header({"  9", "$TEXTSIZE", " 70", "9"}), 2.5},  // not a 40 group
      {Header({"  9", "$DIMTXT", " 40", "7", "  9", "$TEXTSIZE", " 40", "3.5"}), 3.5},
  };
  for (const auto& s : kSteps) {
    Scan(s.drawing);
    EXPECT_EQ(measures.defaultTextHeight, s.expected);
  }
}

TEST_F(ScanTest, TheGroupAfterAnAngleOrDimensionVariableIsNotTakenAsAVariable) {
  // The value read after $ANGBASE is skipped, so a "$EXTMAX" there is not a variable.
  Scan(Header({"  9", "$ANGBASE", "  9", "$EXTMAX", " 10", "99", " 20", "98"}));
  // With $EXTMAX used up as a value, the 99 and 98 after it belong to no extents variable and the
  // maximum stays at zero.
  EXPECT_EQ(ExtentsText(measures.headerExtents), ExtentsText({0, 0, 0, 0}));
}

TEST_F(ScanTest, AnEmptyHeaderRunsOnIntoTheNextSection) {
  // ENDSEC is tested after each pass: an empty HEADER runs on through TABLES' first groups.
  Scan(Drawing({"  0",     "SECTION", "  2",    "HEADER", "  0",     "ENDSEC", "  0",
                "SECTION", "  2",     "TABLES", "  9",    "$EXTMAX", " 10",    "5",
                " 20",     "6",       "  0",    "ENDSEC", "  0",     "EOF"}));
  EXPECT_EQ(ExtentsText(measures.headerExtents), ExtentsText({5, 6, 0, 0}));
}

// Error 62 stands for input that ends too early and 6 for a number out of range. In the last case
// each value fits a double, but centre plus radius is 3.4E308, above the largest double of about
// 1.8E308.
TEST_F(ScanTest, ReadFailures) {
  struct {
    const char* name;
    std::string drawing;
    int error;
  } kCases[] = {
      {"an empty file", "", 62},
      {"a header variable as the last group",
       Drawing({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN"}), 62},
      {"a coordinate beyond the double range",
       Drawing({"  0", "LINE", " 10", "1E999", "  0", "EOF"}), 6},
      {"a circle whose right edge overflows",
       Drawing({"  0", "CIRCLE", " 10", "1.7E308", " 40", "1.7E308", "  0", "EOF"}), 6},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(test::ErrorOf([&] { Scan(c.drawing); }), c.error) << c.name;
  }
  // The failed scans closed their input: the file can be replaced and read again.
  Scan(Drawing({"  0", "LINE", " 10", "1", " 20", "2", "  0", "EOF"}));
  EXPECT_EQ(ExtentsText(measures.drawingExtents), ExtentsText({1, 2, 1, 2}));
}

TEST(ScanCorpus, EveryDrawingGoesThroughTheDataCheck) {
  const auto drawings = test::CorpusDrawings();
  for (const auto& path : drawings) {
    // Everything is created anew for each drawing, so a text height or extents from one cannot
    // reach the next.
    test::TempDir dir;
    std::filesystem::copy_file(path, dir.path() / "D.DXF");
    Machine machine;
    machine.dos.MapDrive('C', dir.path());
    Console console(machine);
    DrawingMeasures measures;
    std::string lastKey;
    // Only a ProgramError numbered 62 is accepted. Any other number fails the expectation, and an
    // exception of another type leaves the loop and fails the test.
    try {
      ScanDrawingExtents(console, "C:\\D.DXF", measures, lastKey);
      EXPECT_EQ(lastKey, "") << path;
    } catch (const ProgramError& e) {
      // A drawing that ends in the middle of a header variable, for example.
      EXPECT_EQ(e.number, 62) << path;
    }
  }
}

}  // namespace
}  // namespace mz
