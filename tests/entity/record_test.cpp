// Records as the reader cuts them, against the groups ReadGroupPair reads; the block store and
// its limit.
#include "entity/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/reader.hpp"
#include "dxf/text.hpp"
#include "entity/blocks.hpp"
#include "platform/errors.hpp"
#include "tests/entity/entity_rig.hpp"

namespace mz {
namespace {

using test::ErrorOf;

TEST(GroupCodeOf, TheCodesOfNormalisedCodeLinesAsIntegers) {
  const struct {
    const char* code;
    int number;
  } kCases[] = {
      {"  0", 0}, {"  8", 8},       {" 10", 10},          {"100", 100},      {"1000", 1000},
      {"   ", 0}, {"ABC", 0},       {"1.5", kNoCode},     {"  7 ", 7},       {"1E1", 10},
      {"-1", -1}, {"1E9", kNoCode}, {"-9E8", -900000000}, {"9E99", kNoCode},
  };
  for (const auto& c : kCases) EXPECT_EQ(GroupCodeOf(CodeOfLine(c.code)), c.number) << c.code;
}

// The records of every section read line by line as ReadGroupPair reads its groups (the code
// line normalised, the value trimmed), as the reader should give them: a record from each
// code-0 group, the ignored codes and embedded objects left out, the texts of TEXT, ATTRIB and
// MTEXT as written.
std::string Reference(DrawingInput& input) {
  std::string out, codeLine, value, type;
  bool embedded = false, first = true, keepsHandles = false;
  while (!input.AtEnd()) {
    input.ReadLine(codeLine);
    value.clear();
    if (!input.AtEnd()) {
      NormaliseCode(codeLine);
      input.ReadLine(value);
    }
    const int code = GroupCodeOf(CodeOfLine(codeLine));
    const bool text =
        (type == "TEXT" || type == "ATTRIB" || type == "MTEXT") && (code == 1 || code == 3);
    if (!text) TrimBlanks(value);
    if (first && code != 0) out += "\n[]";  // the groups in front of the first entity
    first = false;
    if (code == 0) {
      out += "\n[" + value + "]";
      type = value;
      embedded = false;
      keepsHandles = KeepsHandles(value);
      continue;
    }
    if (code == 101) embedded = true;
    if (embedded || IsIgnoredIn(keepsHandles, code)) continue;
    out += " " + std::to_string(code) + "=" + value;
  }
  return out;
}

std::string ByRecords(DrawingInput& input) {
  std::string out;
  EntityRecord record;
  while (!input.AtEnd()) {
    RecordReader reader(input);
    while (reader.Next(record)) {
      const RecordRef r = record.Ref();
      out += "\n[" + std::string(r.type) + "]";
      for (size_t i = 0; i < r.Size(); ++i) {
        out += " " + std::to_string(r.Code(i)) + "=" + std::string(r.Value(i));
      }
    }
    if (!reader.StoppedAt().empty()) out += "\n[" + std::string(reader.StoppedAt()) + "]";
  }
  return out;
}

TEST(RecordReader, RecordsAcrossTheInputBuffersEdgesAsReadGroupPairReadsThem) {
  // Some megabytes of entities, so that records lie across refills of the input buffer, with
  // code lines in other forms, long values (beyond the record storage's chunks), values with
  // blanks at their ends (kept in texts), handles, extended data and an embedded object.
  std::string text = test::Groups("999 comment|0 SECTION|2 ENTITIES");
  const std::string longValue = " " + std::string(40000, 'x') + "  ";
  for (int i = 0; i < 60000; ++i) {
    text += test::Groups("0 LINE|5 1F|8 WALLS |10 " + std::to_string(i) + "|20 2.5|11 3|21 4");
    if (i % 997 == 0) text += "0\r\nTEXT\r\n  1\r\n" + longValue + "\r\n 10 \r\n  7 \r\n";
    if (i % 1009 == 0) {
      text += test::Groups(
          "0 MTEXT|3 A |1  B|7  STYLE |1001 ACAD|1000 x|101 Embedded Object|10 9|0 SEQEND");
      text += test::Groups("0 MULTILEADER|5 2A|330 1F|341 C4|0 BLOCK|330 1B|360 9|2 B");
    }
  }
  text += test::Groups("0 ENDSEC|0 SECTION|2 BLOCKS|0 ENDSEC|0 EOF");
  test::EntityRig rig;
  test::WriteFile(rig.dir.path() / "R.DXF", text);
  std::string expected, actual;
  {
    DrawingInput input(rig.machine.dos, "C:\\R.DXF");
    expected = Reference(input);
  }
  {
    DrawingInput input(rig.machine.dos, "C:\\R.DXF");
    actual = ByRecords(input);
  }
  ASSERT_GT(text.size(), 3 * Dos::kReadBufferBytes);
  EXPECT_TRUE(actual == expected) << "the records differ from the groups";
  EXPECT_EQ(actual.substr(0, 39), "\n[]\n[SECTION] 2=ENTITIES\n[LINE] 8=WALLS");
}

TEST(RecordReader, StopsInFrontOfTheSectionsEnd) {
  test::EntityRig rig;
  test::WriteFile(rig.dir.path() / "S.DXF",
                  test::Groups("0 LINE|8 0|0 ENDSEC|0 SECTION|2 ENTITIES|0 EOF"));
  DrawingInput input(rig.machine.dos, "C:\\S.DXF");
  RecordReader reader(input);
  EntityRecord record;
  ASSERT_TRUE(reader.Next(record));
  EXPECT_EQ(record.Ref().type, "LINE");
  EXPECT_FALSE(reader.Next(record));
  EXPECT_EQ(reader.StoppedAt(), "ENDSEC");
  GroupPair g;
  ReadGroupPair(input, g);  // the reading goes on after ENDSEC
  EXPECT_EQ(g.value, "SECTION");
}

TEST(BlockStore, NamesWithoutCaseAndTheFirstOfAName) {
  test::EntityRig rig;
  test::RecordingSink sink;
  rig.Read(test::Drawing("",
                         "0 BLOCK|2 Door|10 1|20 2|0 LINE|11 1|0 ENDBLK|"
                         "0 BLOCK|2 DOOR|0 LINE|11 9|0 ENDBLK|0 LINE|11 7",
                         ""),
           sink);
  const BlockStore& blocks = rig.model.blocks;
  ASSERT_EQ(blocks.Count(), 2);
  EXPECT_EQ(blocks.Find("door"), 0);
  EXPECT_EQ(blocks.Find("DOOR"), 0);
  EXPECT_EQ(blocks.Find("window"), -1);
  EXPECT_EQ(blocks.At(0).base.x, 1);
  EXPECT_EQ(blocks.At(0).base.y, 2);
  // The LINE after the last ENDBLK belongs to no block.
  EXPECT_EQ(blocks.At(1).end - blocks.At(1).first, 1u);
  const RecordRef line = blocks.Record(blocks.At(0).first);
  EXPECT_EQ(line.type, "LINE");
  EXPECT_EQ(line.NumberOf(11), 1);
}

TEST(BlockStore, MoreThanItsLimitIsOutOfMemory) {
  test::EntityRig rig;
  BlockStore store(4096);
  test::WriteFile(rig.dir.path() / "B.DXF",
                  test::Groups("0 BLOCK|2 B|0 LINE|10 1|20 2|11 3|21 4|8 LAYER|0 ENDBLK"));
  DrawingInput input(rig.machine.dos, "C:\\B.DXF");
  RecordReader reader(input);
  EntityRecord block, line;
  ASSERT_TRUE(reader.Next(block));
  ASSERT_TRUE(reader.Next(line));
  store.Begin(block.Ref());
  const int error = ErrorOf([&] {
    for (int i = 0; i < 100; ++i) store.Add(line.Ref());
  });
  EXPECT_EQ(error, err::kOutOfMemory);
  EXPECT_LE(store.BytesHeld(), 4096u + 200u);
}

}  // namespace
}  // namespace mz
