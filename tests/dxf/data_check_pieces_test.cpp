// The data check in pieces against the data check read in one go (the reference below, the
// loop as it reads the groups one after the other): extents to the bit, the header scan, the
// progress line, the last key and the error, over tables of awkward cuts and seeded drawings,
// every piece size from a few bytes up and one to four threads; ESC between pieces; and the
// line count the cutter uses.
#include "dxf/data_check_pieces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/pieces.hpp"
#include "dxf/scan.hpp"
#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "platform/machine.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

// The reference: the data check as one loop over the groups, each entity measured by a loop of
// its own, the keys polled after every entity.
namespace reference {

enum class EntityKind { kOther, kMeasured, kCircle };

EntityKind KindOf(std::string_view value) {
  if (value == "LINE" || value == "POLY" || value == "TEXT" || value == "POINT" ||
      value == "SOLID" || value == "TRACE" || value == "VERTEX") {
    return EntityKind::kMeasured;
  }
  return value == "CIRCLE" ? EntityKind::kCircle : EntityKind::kOther;
}

void MeasureEntity(DrawingInput& input, GroupView& group, Extents& extents) {
  for (;;) {
    ReadGroupView(input, group);
    const GroupCode code = group.code;
    if (code == 0) return;
    if (code >= 10 && code <= 19) {
      const double v = DxfNumber(group.value);
      if (v > extents.maxX) extents.maxX = v;
      if (v < extents.minX) extents.minX = v;
    } else if (code >= 20 && code <= 29) {
      const double v = DxfNumber(group.value);
      if (v > extents.maxY) extents.maxY = v;
      if (v < extents.minY) extents.minY = v;
    }
    if (input.AtEnd()) return;
  }
}

struct Circle {
  double centreX = 0.0, centreY = 0.0, radius = 0.0;
};

void MeasureCircle(DrawingInput& input, GroupView& group, Circle& circle, Extents& extents) {
  for (;;) {
    ReadGroupView(input, group);
    const GroupCode code = group.code;
    if (code == 0) break;
    if (code == 10) {
      circle.centreX = DxfNumber(group.value);
    } else if (code == 20) {
      circle.centreY = DxfNumber(group.value);
    } else if (code == 40) {
      circle.radius = DxfNumber(group.value);
    }
    if (input.AtEnd()) break;
  }
  const double left = Finite(circle.centreX - circle.radius);
  const double bottom = Finite(circle.centreY - circle.radius);
  const double right = Finite(circle.centreX + circle.radius);
  const double top = Finite(circle.centreY + circle.radius);
  if (left < extents.minX) extents.minX = left;
  if (bottom < extents.minY) extents.minY = bottom;
  if (right > extents.maxX) extents.maxX = right;
  if (top > extents.maxY) extents.maxY = top;
}

void Scan(Console& console, std::string_view path, DrawingMeasures& measures,
          std::string& lastKey) {
  Extents& extents = measures.drawingExtents;
  extents = {-30000.0, -30000.0, 30000.0, 30000.0};
  lastKey.clear();
  std::optional<DrawingInput> input;
  OpenForDataCheck(console, path, measures, input);
  DataCheckProgress progress(console, *input);
  Circle circle;
  GroupView view;
  ReadGroupView(*input, view);
  while (!input->AtEnd()) {
    progress.Show();
    switch (KindOf(view.value)) {
      case EntityKind::kMeasured:
        MeasureEntity(*input, view, extents);
        break;
      case EntityKind::kCircle:
        MeasureCircle(*input, view, circle, extents);
        break;
      case EntityKind::kOther:
        ReadGroupView(*input, view);
        break;
    }
    lastKey = console.ReadKey();
    if (lastKey == key::kEsc) break;
  }
  input->Close();
}

}  // namespace reference

std::string Bits(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return std::to_string(v) + "/" + std::to_string(bits);
}

std::string ExtentsBits(const Extents& e) {
  return Bits(e.maxX) + " " + Bits(e.maxY) + " " + Bits(e.minX) + " " + Bits(e.minY);
}

// A front end that types ESC at its n-th pump.
class EscAtPump : public FrontEnd {
 public:
  EscAtPump(Keyboard& keyboard, int n) : keyboard_(keyboard), n_(n) {}
  void Pump() override {
    if (--n_ == 0) keyboard_.Push(key::kEsc);
  }
  void Idle() override {}

 private:
  Keyboard& keyboard_;
  int n_;
};

using ScanFunction = std::function<void(Console&, DrawingMeasures&, std::string&)>;

// Everything a data check leaves: the measures to the bit, the last key, the error, the
// progress row with its colours, the cursor and whether keys are left. `escAtPump`: ESC typed
// at that pump of the front end (0: no front end).
std::string Outcome(const std::string& bytes, const std::vector<std::string>& keys,
                    const ScanFunction& scan, int escAtPump = 0) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "A.DXF", bytes);
  Machine machine;
  machine.dos.MapDrive('C', dir.path());
  EscAtPump frontEnd(machine.keyboard, escAtPump);
  if (escAtPump > 0) machine.frontEnd = &frontEnd;
  Console console(machine);
  for (const std::string& k : keys) machine.keyboard.Push(k);
  DrawingMeasures measures;
  measures.defaultTextHeight = 1.25;
  std::string lastKey = "unset";
  const int error = test::ErrorOf([&] { scan(console, measures, lastKey); });
  std::string colours;
  for (int column = 1; column <= 80; ++column) {
    colours += std::to_string(machine.text.At(23, column).colour) + ",";
  }
  return "extents " + ExtentsBits(measures.drawingExtents) + "\nheader " +
         ExtentsBits(measures.headerExtents) + "\ntext height " + Bits(measures.defaultTextHeight) +
         "\nlast key [" + lastKey + "]\nerror " + std::to_string(error) + "\nrow [" +
         test::ToUtf8(machine.text.RowBytes(23)) + "]\n" + colours + "\ncursor " +
         std::to_string(machine.text.CursorRow()) + "," +
         std::to_string(machine.text.CursorColumn()) + "\nkeys left " +
         std::to_string(!machine.keyboard.Empty());
}

std::string ReferenceOutcome(const std::string& bytes, const std::vector<std::string>& keys = {}) {
  return Outcome(bytes, keys, [](Console& c, DrawingMeasures& m, std::string& k) {
    reference::Scan(c, "C:\\A.DXF", m, k);
  });
}

std::string PiecesOutcome(const std::string& bytes, DataCheckSplit split,
                          const std::vector<std::string>& keys = {}) {
  return Outcome(bytes, keys, [&](Console& c, DrawingMeasures& m, std::string& k) {
    ScanDrawingExtents(c, "C:\\A.DXF", m, k, split);
  });
}

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) out.append(line).append("\r\n");
  return out;
}

// Seeded drawings of every entity the check tells apart, in groups of every shape it reads: odd
// code lines (to normalise, fractions, texts that read as 0), values with blanks, names of
// entities as values of other groups, circles without some of their groups, numbers beyond the
// double range and circles whose box overflows (errors, sometimes several), lone LF, lines
// without an end and a last group of one line, a header or none, a Ctrl-Z.
std::string RandomDrawing(uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&](auto&& items) { return items[random() % std::size(items)]; };
  const auto chance = [&](int n) { return static_cast<int>(random() % 1000) < n; };
  static const char* const kNames[] = {"LINE",  "POINT",  "CIRCLE", "ARC",     "TEXT",   "SOLID",
                                       "TRACE", "POLY",   "VERTEX", "SEQEND",  "INSERT", "line",
                                       "LINES", "ENDSEC", "EOF",    "POLYLINE"};
  static const char* const kCodes[] = {" 10", " 20", " 11", " 21", " 19", " 29", " 30",
                                       " 40", "  8", " 62", " 70", " 13", " 23", " 50"};
  static const char* const kOddCodes[] = {"10",   " 10 ", "  10", "0",    " 0 ",   "1000",
                                          "10.5", "19.9", "abc",  "-0",   "  8 ",  "\x81@20",
                                          "1E1",  "0.0",  "9",    " 1.5", "100000"};
  static const char* const kNumbers[] = {
      "0",    "-0",    "1.5",    "-12.25",       "123456.789", "  42  ", "1E5",
      "-3D2", "7.",    ".5",     "\x81@-8",      "abc",        "1e-320", "5x",
      "-0.0", "30000", "-30000", "99999.999999", "2.5E+3",     ""};
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n"};
  std::string d;
  const auto line = [&](std::string_view text) { d.append(text).append(pick(kEnds)); };
  const auto group = [&](std::string_view code, std::string_view value) {
    line(code);
    line(value);
  };
  const auto number = [&]() -> std::string {
    if (chance(4)) return "1E999";    // error 6 where it is read as a number
    if (chance(3)) return "1.7E308";  // a circle's box overflows with it
    if (chance(600))
      return std::to_string(static_cast<int>(random() % 200000) - 100000) + "." +
             std::to_string(random() % 1000);
    return pick(kNumbers);
  };
  if (chance(500)) {
    group("  0", "SECTION");
    group("  2", "HEADER");
    group("  9", "$EXTMIN");
    group(" 10", number());
    group(" 20", number());
    group("  9", "$TEXTSIZE");
    group(" 40", "2.5");
    group("  0", "ENDSEC");
  }
  if (chance(500)) {
    group("  0", "SECTION");
    group("  2", "ENTITIES");
  }
  const int entities = 5 + static_cast<int>(random() % 300);
  for (int i = 0; i < entities; ++i) {
    group(chance(30) ? pick(kOddCodes) : "  0", chance(900) ? pick(kNames) : number());
    const int groups = static_cast<int>(random() % (chance(20) ? 200 : 9));
    for (int g = 0; g < groups; ++g) {
      const bool odd = chance(40);
      const std::string code = odd ? pick(kOddCodes) : pick(kCodes);
      group(code, chance(30) ? pick(kNames) : (chance(20) ? "  0" : number()));
    }
  }
  if (chance(700)) group("  0", "ENDSEC");
  if (chance(700)) group("  0", "EOF");
  if (chance(150)) line(chance(500) ? "  0" : "1E999");  // a last group of one line
  if (chance(150)) d += chance(500) ? "LINE" : " 10";    // a last line without its end
  if (chance(100)) d.insert(random() % (d.size() + 1), "\x1a");
  return d;
}

DataCheckSplit RandomSplit(std::mt19937& random) {
  static const size_t kSizes[] = {7, 16, 40, 100, 300, 1000, 4000, 1 << 18};
  return {kSizes[random() % std::size(kSizes)], 1 + static_cast<int>(random() % 4)};
}

TEST(DataCheckPieces, SeededDrawingsComeOutAsReadInOneGo) {
  std::mt19937 splits(7);
  for (uint32_t seed = 1; seed <= 250; ++seed) {
    const std::string drawing = RandomDrawing(seed);
    const std::string expected = ReferenceOutcome(drawing);
    for (int trial = 0; trial < 3; ++trial) {
      const DataCheckSplit split = RandomSplit(splits);
      ASSERT_EQ(PiecesOutcome(drawing, split), expected)
          << "seed " << seed << ", pieces of " << split.pieceBytes << ", " << split.threads
          << " threads";
    }
  }
}

// Cuts that fall where the pieces must agree: a piece that holds no code-0 group, an entity
// longer than the cutter looks back, a circle whose values come from a piece before, the first
// error in the file against a later one in an earlier-measured piece, a line over the limit.
TEST(DataCheckPieces, AwkwardCutsComeOutAsReadInOneGo) {
  std::string longEntity = Lines({"  0", "LINE"});
  for (int i = 0; i < 600; ++i) longEntity += Lines({" 10", std::to_string(i), " 20", "-3"});
  std::string circles = Lines({"  0", "CIRCLE", " 10", "5", " 20", "6", " 40", "7"});
  for (int i = 0; i < 200; ++i) circles += Lines({"  0", "CIRCLE", " 10", std::to_string(i)});
  circles += Lines({"  0", "CIRCLE", " 40", "1.7E308", " 10", "1.7E308", "  0", "EOF"});
  std::string errors = Lines({"  0", "LINE", " 10", "1"});
  for (int i = 0; i < 300; ++i) errors += Lines({"  0", "POINT", " 10", std::to_string(i)});
  errors += Lines({"  0", "POINT", " 20", "1E999"});
  for (int i = 0; i < 300; ++i) errors += Lines({"  0", "POINT", " 10", std::to_string(-i)});
  errors += Lines({"  0", "CIRCLE", " 40", "1.7E308", " 10", "1.7E308", "  0", "EOF"});
  const std::string overLimit = Lines({"  0", "LINE", " 10", "4", "  0", "TEXT", "  1"}) +
                                std::string(Dos::kMaxLineBytes + 1, 'x') + "\r\n" +
                                Lines({"  0", "POINT", " 10", "1E999"});
  const std::string overLimitUnended = Lines({"  0", "LINE", " 10", "4", "  0", "TEXT", "  1"}) +
                                       std::string(Dos::kMaxLineBytes + 5, 'x');
  const std::string atLimit = Lines({"  0", "LINE", " 10", "4", "  0", "TEXT", "  1"}) +
                              std::string(Dos::kMaxLineBytes, 'x') + "\r\n" +
                              Lines({"  0", "POINT", " 10", "-4", "  0", "EOF"});
  struct {
    const char* name;
    std::string drawing;
  } kCases[] = {
      {"an entity longer than a piece", longEntity},
      {"circles without some groups", circles},
      {"two errors far apart", errors},
      {"a line over the limit", overLimit},
      {"a last line over the limit", overLimitUnended},
      {"a line at the limit", atLimit},
      {"nothing after the head", Lines({"  0", "LINE"})},
      {"an empty file", ""},
  };
  for (const auto& c : kCases) {
    const std::string expected = ReferenceOutcome(c.drawing);
    for (const size_t pieceBytes : {size_t{1}, size_t{50}, size_t{999}, size_t{1} << 18}) {
      for (const int threads : {1, 3}) {
        EXPECT_EQ(PiecesOutcome(c.drawing, {pieceBytes, threads}), expected)
            << c.name << ", pieces of " << pieceBytes << ", " << threads << " threads";
      }
    }
  }
}

// Keys typed ahead are taken one per entity, ESC stopping at its poll, before the pieces take
// the rest.
TEST(DataCheckPieces, KeysTypedAheadAreTakenOnePerEntity) {
  std::string drawing;
  for (int i = 0; i < 300; ++i) {
    drawing += Lines({"  0", "LINE", " 10", std::to_string(i), " 20", std::to_string(-i)});
  }
  drawing += Lines({"  0", "EOF"});
  const std::vector<std::vector<std::string>> kKeys = {
      {key::kEsc}, {"a", "b", "c", key::kEsc}, {"a", "b"}, {"a", key::kEnter, "x"}};
  for (const auto& keys : kKeys) {
    EXPECT_EQ(PiecesOutcome(drawing, {64, 3}, keys), ReferenceOutcome(drawing, keys))
        << keys.size() << " keys";
  }
}

// ESC between pieces stops there: the extents and figure are those of a whole number of
// entities, as the reference leaves them when ESC comes after as many.
TEST(DataCheckPieces, EscBetweenPiecesStopsAfterAWholeEntity) {
  std::string drawing;
  for (int i = 0; i < 400; ++i) {
    drawing += Lines({"  0", i % 3 ? "LINE" : "CIRCLE", " 10", std::to_string(i), " 20",
                      std::to_string(i % 7), " 40", "1"});
  }
  drawing += Lines({"  0", "EOF"});
  std::vector<std::string> stops;
  for (int entities = 1; entities <= 401; ++entities) {
    std::vector<std::string> keys(static_cast<size_t>(entities - 1), "a");
    keys.push_back(key::kEsc);
    stops.push_back(ReferenceOutcome(drawing, keys));
  }
  for (const int pump : {2, 3, 5, 9}) {
    const std::string outcome = Outcome(
        drawing, {},
        [](Console& c, DrawingMeasures& m, std::string& k) {
          ScanDrawingExtents(c, "C:\\A.DXF", m, k, {200, 2});
        },
        pump);
    EXPECT_NE(outcome.find("last key [" + std::string(key::kEsc) + "]"), std::string::npos)
        << outcome;
    EXPECT_NE(std::find(stops.begin(), stops.end(), outcome), stops.end())
        << "ESC at pump " << pump << ":\n"
        << outcome;
  }
}

TEST(CountLineFeeds, CountsAsStdCountAtEveryAlignmentAndLength) {
  std::mt19937 random(3);
  std::string bytes(5000, ' ');
  for (char& c : bytes) c = random() % 7 == 0 ? '\n' : static_cast<char>(random());
  for (size_t start = 0; start < 40; ++start) {
    for (size_t size = 0; start + size <= bytes.size(); size += 1 + size / 3) {
      EXPECT_EQ(
          CountLineFeeds(bytes.data() + start, size),
          static_cast<size_t>(std::count(bytes.begin() + static_cast<long>(start),
                                         bytes.begin() + static_cast<long>(start + size), '\n')))
          << start << " " << size;
    }
  }
  // More than 255 blocks of 16 bytes, all LF: the lanes are summed before they wrap.
  const std::string feeds(16 * 600 + 5, '\n');
  EXPECT_EQ(CountLineFeeds(feeds.data(), feeds.size()), feeds.size());
}

}  // namespace
}  // namespace mz
