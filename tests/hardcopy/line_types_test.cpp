/*
 * Checks how the line types in the TABLES section of a drawing become 16-pixel patterns, one bit a
 * pixel with the first pixel in the highest bit. The earlier tests hand element lists straight to
 * LineTypePattern. The later ones write a drawing text to the rig's directory, run ReadTables over
 * it, and look at the line type table, the last group read and the group after the section. Both
 * readings are covered: the default, Reading::kAsEver, which searches on past missing groups, and
 * Reading::kAll, which stops at the end of an entry or section.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/reader.hpp"
#include "hardcopy/line_type_reader.hpp"
#include "hardcopy/section_walk.hpp"
#include "platform/errors.hpp"
#include "tests/render/render_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

using test::Group;

using test::ErrorOf;

// A count left at -1 becomes the number of lengths; giving it lets a case declare more elements
// than it lists.
LineTypeElements Elements(double total, std::vector<double> lengths, int count = -1) {
  LineTypeElements e;
  e.count = static_cast<int16_t>(count < 0 ? lengths.size() : count);
  e.total = total;
  // The lengths are stored from index 1, and at most ten are filled in.
  for (size_t k = 0; k < lengths.size() && k < 10; ++k) e.length[k + 1] = lengths[k];
  return e;
}

// The expected values follow from scaling each length to 16 * length / total + 1, rounded down;
// positive results are pixels on, negative ones pixels off. "dashed" gives 11.67 and -4.33, so 11
// on and 5 off: 0xFFE0. When the sizes add up to more than 16, the excess comes off the first
// element if that is long enough: "divide" scales to 7, -3, 1, -3, 1, -3, a sum of 18, so the 7
// becomes 5 and the result is 0xF888.
TEST(LineTypePattern, CommonLibrary) {
  const struct {
    const char* name;
    double total;
    std::vector<double> lengths;
    uint16_t pattern;
  } kCases[] = {
      {"solid", 0.0, {}, 0xFFFF},
      {"dashed", 0.75, {0.5, -0.25}, 0xFFE0},
      {"center", 2.0, {1.25, -0.25, 0.25, -0.25}, 0xFFEE},
      {"dot", 0.25, {0, -0.25}, 0x8000},
      {"dash-dot", 1.0, {0.5, -0.25, 0, -0.25}, 0xFF88},
      {"border", 1.75, {0.5, -0.25, 0.5, -0.25, 0, -0.25}, 0xF3E4},
      {"divide", 1.25, {0.5, -0.25, 0, -0.25, 0, -0.25}, 0xF888},
      // Scaled 2, -1 ten times (sum 30): the pattern is cut after 16 pixels.
      {"ten elements", 1.2, {0.1, -0.1, 0.1, -0.1, 0.1, -0.1, 0.1, -0.1, 0.1, -0.1}, 0xDB6C},
      // Scaled -3, 9, -3, 9 (sum 24): a first element shorter than the excess stays.
      {"gap first", 1.0, {-0.25, 0.5, -0.25, 0.5}, 0x1FF1},
      // Scaled 17: the excess of 1 comes off the first element.
      {"one long dash", 1.0, {1.0}, 0xFFFF},
      {"short pattern", 32.0, {1.0, -1.0}, 0x8000},  // scaled 1, 0
  };
  for (const auto& c : kCases) {
    // The pattern is a signed 16-bit value, so a solid line comes back as -1; the cast lets it
    // compare with 0xFFFF.
    EXPECT_EQ(static_cast<uint16_t>(LineTypePattern(Elements(c.total, c.lengths))), c.pattern)
        << c.name;
  }
}

// The declared count of 12 exceeds the ten lengths filled in, and the result must equal that of
// the "ten elements" case above.
TEST(LineTypePattern, MoreThanTenElementsUseTheFirstTen) {
  LineTypeElements e = Elements(1.2, {0.1, -0.1, 0.1, -0.1, 0.1, -0.1, 0.1, -0.1, 0.1, -0.1}, 12);
  EXPECT_EQ(static_cast<uint16_t>(LineTypePattern(e)), 0xDB6C);
}

TEST(LineTypePattern, Failures) {
  EXPECT_EQ(ErrorOf([] { LineTypePattern(Elements(0.0, {0.5, -0.25})); }), err::kDivisionByZero);
  // 1e-320 is tiny but not zero, so this is no division by zero: the quotient passes the largest
  // double, about 1.8e308.
  EXPECT_EQ(ErrorOf([] { LineTypePattern(Elements(1e-320, {0.5})); }), err::kOverflow);
  // Here 16 / 1e-300 alone would still fit in a double; it is the length of 1e300 that takes the
  // result out of range.
  EXPECT_EQ(ErrorOf([] { LineTypePattern(Elements(1e-300, {1e300})); }), err::kOverflow);
  EXPECT_EQ(LineTypePattern(Elements(0.0, {}, 0)), -1);  // no elements: no division
}

// A TABLES section body (after "TABLES") with an LTYPE table of the given entries.
struct Entry {
  std::string name;
  // Kept as text so that cases can give counts such as 2.5 or 32768 just as a drawing would hold
  // them.
  std::string count;  // the 73 value
  std::string total;
  std::vector<std::string> elements;
};
// The 49 groups written are those listed in the entry, whatever its 73 value says, so a case can
// let the two disagree. The 73 and 40 groups come before the elements, as the reader needs both to
// scale them.
std::vector<Group> LtypeTable(const std::vector<Entry>& entries) {
  std::vector<Group> g = {{0, "TABLE"}, {2, "LTYPE"}, {70, std::to_string(entries.size())}};
  for (const Entry& e : entries) {
    g.insert(g.end(), {{0, "LTYPE"},
                       {2, e.name},
                       {70, "64"},
                       {3, "description"},
                       {72, "65"},
                       {73, e.count},
                       {40, e.total}});
    for (const std::string& length : e.elements) g.push_back({49, length});
  }
  g.push_back({0, "ENDTAB"});
  return g;
}

// Runs ReadTables on a text and keeps what it leaves behind. When the reading fails, `next` is not
// set, but `group` and the line type table still show how far it came, provided the rig lives
// outside the ErrorOf call.
struct TableRig : test::Rig {
  GroupPair group;
  // Reads a TABLES section from the drawing text (which starts with the group after "TABLES").
  void Tables(const std::vector<Group>& groups, Reading reading = Reading::kAsEver) {
    test::WriteFile(dir.path() / "T.DXF", test::Dxf(groups));
    DrawingInput input(machine.dos, "C:\\T.DXF");
    ReadTables(input, group, lineTypes, reading);
    // A pair of its own, so that `group` keeps the last group ReadTables itself read, which tests
    // compare with ENDSEC or ENDTAB.
    GroupPair after;
    if (!input.AtEnd()) ReadGroupPair(input, after);
    next = after.value;
  }
  std::string next;  // the value of the group after the section, as the walk reads on
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Entries count from 1 up to and including `count`; index 0 is not part of the table.
    for (int i = 1; i <= lineTypes.count; ++i) names.push_back(lineTypes.entry[i].name);
    return names;
  }
};

// With EOF right behind ENDSEC, a reading that stops at the end of the section leaves "EOF" in
// `next`.
std::vector<Group> Section(std::vector<Group> tables) {
  tables.push_back({0, "ENDSEC"});
  tables.push_back({0, "EOF"});
  return tables;
}

TEST(ReadLineTypes, NamesAndPatternsInDrawingOrder) {
  TableRig rig;
  rig.lineTypes.count = 3;  // left by an earlier drawing
  rig.Tables(Section(LtypeTable({{"CONTINUOUS", "0", "0.0", {}},
                                 {"DASHED", "2", "0.75", {"0.5", "-0.25"}},
                                 {"CENTER", "4", "2.0", {"1.25", "-0.25", "0.25", "-0.25"}}})));
  // The count of 3 set beforehand must be reset, not added to; appending would give 6.
  ASSERT_EQ(rig.lineTypes.count, 3);
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"CONTINUOUS", "DASHED", "CENTER"}));
  EXPECT_EQ(rig.lineTypes.entry[1].pattern, -1);
  EXPECT_EQ(static_cast<uint16_t>(rig.lineTypes.entry[2].pattern), 0xFFE0);
  EXPECT_EQ(static_cast<uint16_t>(rig.lineTypes.entry[3].pattern), 0xFFEE);
  EXPECT_EQ(rig.group.value, "ENDSEC");
}

TEST(ReadLineTypes, ElementCountRoundsHalfToEven) {
  TableRig rig;
  // 2.5 reads two elements, 3.5 four; the codes of the elements are not looked at.
  rig.Tables(Section(LtypeTable({{"A", "2.5", "0.75", {"0.5", "-0.25"}},
                                 {"B", "3.5", "2.0", {"1.25", "-0.25", "0.25", "-0.25"}},
                                 {"C", "0", "0", {}}})));
  // Were 2.5 rounded up to 3, the third element of A would be taken from the group that opens B,
  // and B would be lost from the names.
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(static_cast<uint16_t>(rig.lineTypes.entry[1].pattern), 0xFFE0);
  EXPECT_EQ(static_cast<uint16_t>(rig.lineTypes.entry[2].pattern), 0xFFEE);
}

// 32768 is one more than a signed 16-bit count can hold. The entry lists no elements, so the error
// has to come from converting the count and not from running out of input while reading them.
TEST(ReadLineTypes, ElementCountBeyondSixteenBitsIsOverflow) {
  TableRig rig;
  EXPECT_EQ(ErrorOf([&] {
              rig.Tables(Section(LtypeTable({{"A", "32768", "1.0", {}}})));
            }),
            err::kOverflow);
}

TEST(ReadLineTypes, MoreThanTenElementsAreReadAndTheFirstTenUsed) {
  TableRig rig;
  std::vector<std::string> twelve = {"0.1", "-0.1", "0.1", "-0.1", "0.1", "-0.1",
                                     "0.1", "-0.1", "0.1", "-0.1", "0.1", "-0.1"};
  rig.Tables(Section(
      LtypeTable({{"TWELVE", "12", "1.2", twelve}, {"DASHED", "2", "0.75", {"0.5", "-0.25"}}})));
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"TWELVE", "DASHED"}));
  // The first ten scale to 2 on and 1 off, five times over: 15 pixels, with the last bit left
  // clear. An eleventh element would set that bit and give 0xDB6D. DASHED coming out right shows
  // that elements 11 and 12 were still consumed.
  EXPECT_EQ(static_cast<uint16_t>(rig.lineTypes.entry[1].pattern), 0xDB6C);
  EXPECT_EQ(static_cast<uint16_t>(rig.lineTypes.entry[2].pattern), 0xFFE0);
}

TEST(ReadLineTypes, PatternLengthZeroFailsAfterTheWholeTable) {
  TableRig rig;
  EXPECT_EQ(ErrorOf([&] {
              rig.Tables(Section(LtypeTable({{"CONTINUOUS", "0", "0.0", {}},
                                             {"BROKEN", "2", "0.0", {"0.5", "-0.25"}},
                                             {"DASHED", "2", "0.75", {"0.5", "-0.25"}}})));
            }),
            err::kDivisionByZero);
  // DASHED stands after the broken entry yet is in the table, and the last group read is ENDTAB:
  // patterns are worked out only once all entries are in. CONTINUOUS also has length 0 but no
  // elements, so it divides nothing.
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"CONTINUOUS", "BROKEN", "DASHED"}));
  EXPECT_EQ(rig.group.value, "ENDTAB");
}

// The table holds 20 entries. A 21st is dropped, and the 22nd starts again at index 1, so 25
// entries leave L22 to L25 with a count of 4.
TEST(ReadLineTypes, TwentyEntriesThenARestartAtTheTwentySecond) {
  const struct {
    int entries;
    int count;
    const char* first;
    const char* last;
  } kCases[] = {
      {20, 20, "L1", "L20"}, {21, 20, "L1", "L20"}, {22, 1, "L22", "L22"}, {25, 4, "L22", "L25"}};
  for (const auto& c : kCases) {
    std::vector<Entry> entries;
    for (int i = 1; i <= c.entries; ++i) entries.push_back({"L" + std::to_string(i), "0", "0", {}});
    TableRig rig;
    rig.Tables(Section(LtypeTable(entries)));
    ASSERT_EQ(rig.lineTypes.count, c.count) << c.entries;
    EXPECT_EQ(rig.lineTypes.entry[1].name, c.first) << c.entries;
    EXPECT_EQ(rig.lineTypes.entry[c.count].name, c.last) << c.entries;
    EXPECT_EQ(rig.group.value, "ENDSEC") << c.entries;
  }
}

TEST(ReadTables, LayerStyleAndViewTablesAreSkippedToEndtab) {
  TableRig rig;
  // LTYPE appears here as a name or value inside other tables, even with code 2. None of these may
  // be taken for the start of the line type table, so DASHED must be the only name.
  std::vector<Group> g = {{0, "TABLE"},  {2, "LAYER"}, {0, "LAYER"}, {2, "LTYPE"}, {6, "LTYPE"},
                          {0, "ENDTAB"}, {0, "TABLE"}, {2, "STYLE"}, {0, "STYLE"}, {2, "LTYPE"},
                          {0, "ENDTAB"}, {0, "TABLE"}, {2, "VIEW"},  {2, "LTYPE"}, {0, "ENDTAB"}};
  auto ltype = LtypeTable({{"DASHED", "2", "0.75", {"0.5", "-0.25"}}});
  g.insert(g.end(), ltype.begin(), ltype.end());
  rig.Tables(Section(g));
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"DASHED"}));
}

// The count is reset only when an LTYPE table is met; a drawing without one leaves the earlier
// entries in place.
TEST(ReadTables, NoLtypeTableKeepsTheEarlierTable) {
  TableRig rig;
  rig.AddLineType("OLD", 0x1234);
  rig.Tables(Section({{0, "TABLE"}, {2, "LAYER"}, {0, "ENDTAB"}}));
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"OLD"}));
}

TEST(ReadTables, ALineTypeWithoutCountRunsPastTheEndOfTheInput) {
  TableRig rig;
  EXPECT_EQ(ErrorOf([&] {
              // No group 73 follows the name, and the search for it stops neither at ENDTAB nor at
              // ENDSEC, so the input runs out.
              rig.Tables({{0, "TABLE"},
                          {2, "LTYPE"},
                          {0, "LTYPE"},
                          {2, "A"},
                          {40, "1"},
                          {0, "ENDTAB"},
                          {0, "ENDSEC"}});
            }),
            err::kInputPastEnd);
}

TEST(ReadTables, WithAllAnEntryEndsAtItsNextEntityAndAnEmptyTableOrSectionAtOnce) {
  // Entries as today's programs write them: QCAD's DOT with only its flags, an R14 export's
  // BYBLOCK and BYLAYER the same way (the last one ending at ENDTAB), an entry with a count and
  // no pattern length; then a table without entries. The program's own reading looks for the
  // groups 73 and 40 on into the next entries (which it then takes for the first one's) and the
  // next tables, to the end of the input.
  const std::vector<Group> dashed = {{0, "LTYPE"}, {2, "DASHED"}, {70, "0"},    {73, "2"},
                                     {40, "0.75"}, {49, "0.5"},   {49, "-0.25"}};
  const std::vector<Group> dot = {{0, "LTYPE"}, {2, "DOT"}, {70, "0"}};
  const std::vector<Group> byBlock = {{0, "LTYPE"}, {2, "BYBLOCK"}, {70, "0"}};
  const std::vector<Group> byLayer = {{0, "LTYPE"}, {2, "BYLAYER"}, {70, "0"}};
  const std::vector<Group> countOnly = {{0, "LTYPE"}, {2, "HALF"}, {70, "0"}, {73, "2"}};
  const struct {
    const char* what;
    std::vector<std::vector<Group>> entries;
    std::vector<std::string> names;
    std::vector<uint16_t> patterns;
    std::vector<std::string> asEver;  // the names the program's own reading gives; none: error 62
  } kCases[] = {
      {"without 73 and 40", {dot, dashed}, {"DOT", "DASHED"}, {0xFFFF, 0xFFE0}, {"DOT"}},
      {"the last one at ENDTAB",
       {dashed, byBlock, byLayer},
       {"DASHED", "BYBLOCK", "BYLAYER"},
       {0xFFE0, 0xFFFF, 0xFFFF},
       {}},
      {"a count without a pattern length",
       {countOnly, dashed},
       {"HALF", "DASHED"},
       {0xFFFF, 0xFFE0},
       {"HALF"}},
      {"no entries", {}, {}, {}, {}},
  };
  for (const auto& c : kCases) {
    std::vector<Group> g = {{0, "TABLE"}, {2, "LTYPE"}};
    for (const auto& entry : c.entries) g.insert(g.end(), entry.begin(), entry.end());
    // The LAYER table has no 73 or 40, so a search that leaves the LTYPE table finds nothing here
    // and runs to the end. Reading::kAll must still pass over it to reach ENDSEC.
    g.insert(g.end(),
             {{0, "ENDTAB"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {0, "ENDTAB"}});
    TableRig all;
    all.Tables(Section(g), Reading::kAll);
    EXPECT_EQ(all.Names(), c.names) << c.what;
    // An entry lacking its count or its pattern length becomes solid; HALF declares two elements
    // without a length and must not fail with a division by zero.
    for (size_t i = 0; i < c.patterns.size(); ++i) {
      EXPECT_EQ(static_cast<uint16_t>(all.lineTypes.entry[i + 1].pattern), c.patterns[i])
          << c.what << " " << c.names[i];
    }
    EXPECT_EQ(all.next, "EOF") << c.what;
    TableRig asEver;
    const int error = ErrorOf([&] { asEver.Tables(Section(g)); });
    // An empty list of names stands for the expected error. In the first case DOT takes over the
    // 73, 40 and elements of DASHED, so the reading succeeds with DOT alone.
    EXPECT_EQ(error, c.asEver.empty() ? err::kInputPastEnd : 0) << c.what;
    if (!c.asEver.empty()) {
      EXPECT_EQ(asEver.Names(), c.asEver) << c.what;
    }
  }
  // An empty section ends at once, where the program's own reading runs on into the next one.
  const std::vector<Group> empty = {
      {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}};
  TableRig all;
  all.Tables(empty, Reading::kAll);
  // Only the first ENDSEC was consumed, so the next section is still there for the walk.
  EXPECT_EQ(all.next, "SECTION");
  TableRig asEver;
  asEver.Tables(empty);
  // This reading passed the first ENDSEC and stopped at the one closing ENTITIES, so that section
  // is lost to the walk.
  EXPECT_EQ(asEver.next, "EOF");
}

}  // namespace
}  // namespace mz
