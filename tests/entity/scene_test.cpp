// The entity model's reading of a drawing: each rule as a small drawing and the whole list of
// shapes it gives, in world coordinates.
#include "entity/scene.hpp"

#include <gtest/gtest.h>

#include <string>

#include "entity/hatch_pattern.hpp"
#include "tests/entity/entity_rig.hpp"

namespace mz {
namespace {

using test::Drawing;
using test::EntityRig;

std::string Shapes(std::string_view layers, std::string_view blocks, std::string_view entities,
                   double defaultTextHeight = 0.0) {
  EntityRig rig;
  return rig.Shapes(Drawing(layers, blocks, entities), defaultTextHeight);
}

TEST(SceneInsert, MirroredAndTurnedByThirtyDegrees) {
  // Base point (1, 0); x scale -1, rotation 30, at (10, 10): the line's first point (the base)
  // lands on the insertion point, the arc is mirrored (it now runs from 120 over 90 degrees).
  const char* block =
      "0 BLOCK|2 B|10 1|20 0|"
      "0 LINE|8 0|10 1|20 0|11 3|21 0|"
      "0 ARC|8 0|10 1|20 0|40 1|50 0|51 90|"
      "0 ENDBLK";
  EXPECT_EQ(Shapes("", block, "0 INSERT|8 0|2 B|10 10|20 10|41 -1|42 1|50 30"),
            "line (10.000,10.000)-(8.268,9.000) c7\n"
            "arc (10.000,10.000) r=1.000 from=120.000 sweep=90.000 c7\n");
}

TEST(SceneInsert, RowsAndColumnsInTheTurnedFrame) {
  // Three columns 10 apart and two rows 5 apart, turned by 90 degrees with the block.
  EXPECT_EQ(Shapes("", "0 BLOCK|2 P|10 0|20 0|0 POINT|10 0|20 0|0 ENDBLK",
                   "0 INSERT|2 P|10 100|20 0|50 90|70 3|71 2|44 10|45 5"),
            "dot (100.000,0.000) c7\ndot (100.000,10.000) c7\ndot (100.000,20.000) c7\n"
            "dot (95.000,0.000) c7\ndot (95.000,10.000) c7\ndot (95.000,20.000) c7\n");
}

TEST(SceneInsert, NestedThreeDeepComposeTheirTransforms) {
  const char* blocks =
      "0 BLOCK|2 A|10 0|20 0|0 LINE|10 0|20 0|11 1|21 0|0 ENDBLK|"
      "0 BLOCK|2 B|10 0|20 0|0 INSERT|2 A|10 0|20 0|41 2|42 2|0 ENDBLK|"
      "0 BLOCK|2 C|10 0|20 0|0 INSERT|2 B|10 10|20 0|50 90|0 ENDBLK";
  EXPECT_EQ(Shapes("", blocks, "0 INSERT|2 C|10 100|20 100"),
            "line (110.000,100.000)-(110.000,102.000) c7\n");
}

TEST(SceneInsert, RecursionAndDepthStopTheirBranch) {
  // A block that inserts itself, and two that insert each other: each line once.
  EXPECT_EQ(Shapes("", "0 BLOCK|2 S|0 LINE|10 0|20 0|11 1|21 0|0 INSERT|2 S|10 5|20 5|0 ENDBLK",
                   "0 INSERT|2 S|0 LINE|10 9|20 9|11 9|21 8"),
            "line (0.000,0.000)-(1.000,0.000) c7\nline (9.000,9.000)-(9.000,8.000) c7\n");
  EXPECT_EQ(Shapes("",
                   "0 BLOCK|2 A|0 LINE|11 1|0 INSERT|2 B|20 1|0 ENDBLK|"
                   "0 BLOCK|2 B|0 LINE|11 2|0 INSERT|2 A|20 1|0 ENDBLK",
                   "0 INSERT|2 A"),
            "line (0.000,0.000)-(1.000,0.000) c7\nline (0.000,1.000)-(2.000,1.000) c7\n");
  // A chain of 20 blocks, each a line at its level and an INSERT of the next one up: 16 levels
  // are followed.
  std::string chain;
  for (int level = 1; level <= 20; ++level) {
    chain += "0 BLOCK|2 L" + std::to_string(level) + "|0 LINE|10 0|20 0|11 1|21 0|0 INSERT|2 L" +
             std::to_string(level + 1) + "|20 1|0 ENDBLK|";
  }
  chain.pop_back();
  std::string expected;
  for (int level = 0; level < 16; ++level) {
    expected += "line (0.000," + test::Number(level) + ")-(1.000," + test::Number(level) + ") c7\n";
  }
  EXPECT_EQ(Shapes("", chain, "0 INSERT|2 L1"), expected);
}

TEST(SceneInsert, AnArrayBeyondTheLimitStopsThereAndTheWalkGoesOn) {
  // 3000 x 3000 copies of a block of two points, with a limit of 1001 block entities: the
  // INSERT draws 1001 of them, and the POINT after it is drawn.
  EntityRig rig;
  test::RecordingSink sink;
  sink.record = false;
  rig.Read(Drawing("", "0 BLOCK|2 P|0 POINT|0 POINT|0 ENDBLK",
                   "0 INSERT|2 P|70 3000|71 3000|44 1|45 1|0 POINT|10 7|20 7"),
           sink, 0.0, 1001);
  EXPECT_EQ(sink.shapes, 1002u);
  EXPECT_EQ(rig.leftOut, int64_t{3000} * 3000 * 2 - 1001);
}

TEST(SceneInsert, AttributesStandWhereTheyAreAndTakeTheInsertForBlock) {
  // The INSERT's attributes up to SEQEND: BYBLOCK is the INSERT's colour; an invisible one is
  // not drawn; a block that does not exist draws nothing, and the walk goes on after SEQEND.
  EXPECT_EQ(Shapes("", "",
                   "0 INSERT|2 NONE|62 3|66 1|10 50|20 50|"
                   "0 ATTRIB|1 AB|10 1|20 2|40 1|62 0|2 TAG|"
                   "0 ATTRIB|1 HIDDEN|10 1|20 5|40 1|70 1|"
                   "0 SEQEND|"
                   "0 LINE|11 1"),
            "text 'AB' (1.000,2.000) h=1.000 r=0.000 c3\n"
            "line (0.000,0.000)-(1.000,0.000) c7\n");
}

TEST(SceneInsert, AttributesGoWithTheirInsert) {
  // An INSERT that is not drawn draws no attribute, whatever layer the attribute stands on; its
  // records up to SEQEND are still its own.
  const char* layers =
      "0 LAYER|2 ON|62 4|0 LAYER|2 OFF|62 -5|0 LAYER|2 FROZEN|62 6|70 1|"
      "0 LAYER|2 NOPLOT|62 1|290 0";
  const char* block = "0 BLOCK|2 B|0 LINE|8 ON|11 1|0 ENDBLK";
  const struct {
    const char* insert;
    const char* shapes;  // after the block's line, if any
  } kCases[] = {
      {"8 ON", "line (0.000,0.000)-(1.000,0.000) c4\ntext 'V' (0.000,5.000) h=1.000 r=0.000 c4\n"},
      {"8 OFF", "line (0.000,0.000)-(1.000,0.000) c4\n"},  // its block's own layers show
      {"8 FROZEN", ""},
      {"8 NOPLOT", "line (0.000,0.000)-(1.000,0.000) c4\n"},
      {"8 ON|60 1", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Shapes(layers, block,
                     std::string("0 INSERT|2 B|66 1|") + c.insert +
                         "|0 ATTRIB|8 ON|1 V|10 0|20 5|40 1|2 TAG|0 SEQEND|0 POINT|10 9"),
              std::string(c.shapes) + "dot (9.000,0.000) c7\n")
        << c.insert;
  }
}

TEST(SceneTexts, TextValuesAsWrittenAndOtherValuesTrimmed) {
  // An MTEXT cut into chunks where a blank falls keeps the blank; a TEXT's and an ATTRIB's blanks
  // at either end are characters too; a layer name, a block name and a number are trimmed.
  const char* layers = "0 LAYER|2 ON|62 4";
  const char* block = "0 BLOCK|2 B|0 MTEXT|8 0|10 0|20 0|40 1|3 in a |1 block|0 ENDBLK";
  EXPECT_EQ(Shapes(layers, block,
                   "0 MTEXT|8 ON |10 1|20 2|40 1 |3 Lorem cursus |3  dolor|1 lectus |"
                   "0 TEXT|8 ON|10 0 |20 0|40 1|1  two  |"
                   "0 INSERT|2  B |66 1|0 ATTRIB|10 0|20 3|40 1|1 x |2 T|0 SEQEND"),
            "text 'Lorem cursus  dolorlectus ' (1.000,2.000) h=1.000 r=0.000 a=1 c4\n"
            "text ' two  ' (0.000,0.000) h=1.000 r=0.000 c4\n"
            "text 'in a block' (0.000,0.000) h=1.000 r=0.000 a=1 c7\n"
            "text 'x ' (0.000,3.000) h=1.000 r=0.000 c7\n");
}

TEST(ScenePolyface, InABlockAsAtTheTopLevel) {
  const char* mesh =
      "0 POLYLINE|8 0|66 1|70 64|71 4|72 2|"
      "0 VERTEX|10 0|20 0|70 192|0 VERTEX|10 10|20 0|70 192|"
      "0 VERTEX|10 10|20 10|70 192|0 VERTEX|10 0|20 10|70 192|"
      "0 VERTEX|70 128|71 1|72 2|73 3|0 VERTEX|70 128|71 1|72 3|73 4|0 SEQEND";
  const std::string top = Shapes("", "", mesh);
  EXPECT_EQ(top,
            "line (0.000,0.000)-(10.000,0.000) c7\nline (10.000,0.000)-(10.000,10.000) c7\n"
            "line (10.000,10.000)-(0.000,0.000) c7\nline (0.000,0.000)-(10.000,10.000) c7\n"
            "line (10.000,10.000)-(0.000,10.000) c7\nline (0.000,10.000)-(0.000,0.000) c7\n");
  EXPECT_EQ(Shapes("", std::string("0 BLOCK|2 PF|10 0|20 0|") + mesh + "|0 ENDBLK",
                   "0 INSERT|2 PF|10 0|20 0"),
            top);
}

TEST(SceneDimension, DrawnThroughItsBlockAsItStands) {
  const char* block =
      "0 BLOCK|2 *D1|10 0|20 0|"
      "0 LINE|8 0|62 0|10 0|20 0|11 10|21 0|"
      "0 MTEXT|8 0|10 5|20 1|40 1|71 8|1 10|"
      "0 ENDBLK";
  EXPECT_EQ(Shapes("", block, "0 DIMENSION|8 DIM|62 2|2 *D1|10 0|20 0"),
            "line (0.000,0.000)-(10.000,0.000) c2\n"
            "text '10' (5.000,1.000) h=1.000 r=0.000 a=8 c7\n");
}

TEST(SceneLayers, FrozenOffAndInheritedLayers) {
  const char* layers =
      "0 LAYER|2 ON|62 4|6 DASHED|70 0|"
      "0 LAYER|2 OFF|62 -5|70 0|"
      "0 LAYER|2 FROZEN|62 6|70 1|"
      "0 LAYER|2 NOPLOT|62 1|290 0|"
      "0 LAYER|2 0|62 7|70 0";
  const char* block = "0 BLOCK|2 B|0 LINE|8 0|11 1|0 LINE|8 ON|11 2|0 ENDBLK";
  EXPECT_EQ(Shapes(layers, block,
                   "0 LINE|8 ON|11 10|"                    // on: layer colour and line type
                   "0 LINE|8 OFF|11 11|"                   // off: not drawn
                   "0 LINE|8 FROZEN|11 12|"                // frozen: not drawn
                   "0 LINE|8 NOPLOT|11 13|"                // not plotted: not drawn
                   "0 LINE|8 DEFPOINTS|11 14|"             // never plotted, in the table or not
                   "0 LINE|8 on|11 15|62 1|6 CONTINUOUS|"  // names without regard to case
                   "0 INSERT|8 FROZEN|2 B|"                // a frozen INSERT shows nothing
                   "0 INSERT|8 OFF|2 B|20 1|"              // off: only what is not on layer 0
                   "0 INSERT|8 ON|2 B|20 2"),              // layer 0 inside takes the INSERT's
            "line (0.000,0.000)-(10.000,0.000) c4 DASHED\n"
            "line (0.000,0.000)-(15.000,0.000) c1\n"
            "line (0.000,1.000)-(2.000,1.000) c4 DASHED\n"
            "line (0.000,2.000)-(1.000,2.000) c4 DASHED\n"
            "line (0.000,2.000)-(2.000,2.000) c4 DASHED\n");
}

TEST(SceneLayers, ADimensionOnAnOffLayerShowsItsBlocksOwnLayers) {
  // As an INSERT: an off layer hides only what inherits it, a frozen one everything.
  const char* layers = "0 LAYER|2 ON|62 4|70 0|0 LAYER|2 OFF|62 -5|70 0|0 LAYER|2 FROZEN|70 1";
  const char* block = "0 BLOCK|2 *D1|0 LINE|8 0|11 1|0 LINE|8 ON|11 2|0 ENDBLK";
  EXPECT_EQ(Shapes(layers, block,
                   "0 DIMENSION|8 OFF|2 *D1|"
                   "0 DIMENSION|8 FROZEN|2 *D1|"
                   "0 POLYLINE|8 OFF|66 1|0 VERTEX|10 5|0 VERTEX|10 6|0 SEQEND|"
                   "0 POINT|10 7"),
            "line (0.000,0.000)-(2.000,0.000) c4\n"
            "dot (7.000,0.000) c7\n");
}

TEST(SceneLayers, ByBlockColourAndLineType) {
  const char* block =
      "0 BLOCK|2 B|"
      "0 LINE|8 X|62 0|6 BYBLOCK|11 1|"  // both by block
      "0 LINE|8 X|62 256|11 2|"          // by layer: layer X is not in the table
      "0 ENDBLK";
  EXPECT_EQ(Shapes("", block,
                   "0 INSERT|2 B|62 5|6 HIDDEN|"
                   "0 LINE|62 0|6 BYBLOCK|20 9|11 3|21 9"),  // at the top, BYBLOCK is white
            "line (0.000,0.000)-(1.000,0.000) c5 HIDDEN\n"
            "line (0.000,0.000)-(2.000,0.000) c7\n"
            "line (0.000,9.000)-(3.000,9.000) c7\n");
}

TEST(SceneEntities, EachAsTheFormatDefinesIt) {
  const struct {
    const char* name;
    const char* entities;
    const char* shapes;
  } kCases[] = {
      {"a circle with the extrusion (0, 0, -1) is mirrored in x",
       "0 CIRCLE|10 5|20 3|40 1|210 0|220 0|230 -1", "circle (-5.000,3.000) r=1.000 c7\n"},
      {"so is an arc: 0 to 90 becomes 90 to 180", "0 ARC|10 5|20 3|40 2|50 0|51 90|230 -1",
       "arc (-5.000,3.000) r=2.000 from=90.000 sweep=90.000 c7\n"},
      {"an arc across 0 degrees", "0 ARC|40 1|50 350|51 20",
       "arc (0.000,0.000) r=1.000 from=350.000 sweep=30.000 c7\n"},
      {"an ellipse arc across 0: its parameters from 5.5 round to 0.5",
       "0 ELLIPSE|10 0|20 0|11 2|21 0|40 0.5|41 5.5|42 0.5",
       "ellipse (0.000,0.000) u=(2.000,0.000) v=(0.000,1.000) t=5.500+1.283 c7\n"},
      {"a 3DFACE without its invisible edges 1 and 3",
       "0 3DFACE|10 0|20 0|11 10|21 0|12 10|22 10|13 0|23 10|70 5",
       "line (10.000,0.000)-(10.000,10.000) c7\nline (0.000,10.000)-(0.000,0.000) c7\n"},
      {"a SOLID in the corner order 1, 2, 4, 3 and filled",
       "0 SOLID|10 0|20 0|11 10|21 0|12 0|22 10|13 10|23 10",
       "line (0.000,0.000)-(10.000,0.000) c7\nline (10.000,0.000)-(10.000,10.000) c7\n"
       "line (10.000,10.000)-(0.000,10.000) c7\nline (0.000,10.000)-(0.000,0.000) c7\n"
       "fill [4 points] (0.000,0.000) (10.000,0.000) (10.000,10.000) (0.000,10.000) c7\n"},
      {"a SOLID of three corners is a triangle", "0 SOLID|10 0|20 0|11 4|21 0|12 0|22 3",
       "line (0.000,0.000)-(4.000,0.000) c7\nline (4.000,0.000)-(0.000,3.000) c7\n"
       "line (0.000,3.000)-(0.000,0.000) c7\n"
       "fill [3 points] (0.000,0.000) (4.000,0.000) (0.000,3.000) c7\n"},
      {"a closed LWPOLYLINE with bulges 1 and -1",
       "0 LWPOLYLINE|90 4|70 1|10 0|20 0|42 1|10 10|20 0|42 -1|10 10|20 10|10 0|20 10",
       "arc (5.000,0.000) r=5.000 from=180.000 sweep=180.000 c7\n"
       "arc (10.000,5.000) r=5.000 from=90.000 sweep=180.000 c7\n"
       "line (10.000,10.000)-(0.000,10.000) c7\nline (0.000,10.000)-(0.000,0.000) c7\n"},
      {"a closed POLYLINE with a bulge closes from its last vertex",
       "0 POLYLINE|66 1|70 1|0 VERTEX|10 0|20 0|0 VERTEX|10 4|20 0|42 1|0 SEQEND|"
       "0 POINT|10 9|20 9",
       "line (0.000,0.000)-(4.000,0.000) c7\n"
       "arc (2.000,0.000) r=2.000 from=0.000 sweep=180.000 c7\ndot (9.000,9.000) c7\n"},
      {"a polyface mesh by its visible edges (a negative index hides the edge from it)",
       "0 POLYLINE|70 64|71 4|72 1|"
       "0 VERTEX|10 0|20 0|70 192|0 VERTEX|10 1|20 0|70 192|"
       "0 VERTEX|10 1|20 1|70 192|0 VERTEX|10 0|20 1|70 192|"
       "0 VERTEX|70 128|71 1|72 -2|73 3|74 4|0 SEQEND",
       "line (0.000,0.000)-(1.000,0.000) c7\nline (1.000,1.000)-(0.000,1.000) c7\n"
       "line (0.000,1.000)-(0.000,0.000) c7\n"},
      {"a 3D polyline in plan view",
       "0 POLYLINE|70 8|0 VERTEX|10 1|20 2|30 3|0 VERTEX|10 4|20 5|30 6|0 SEQEND",
       "line (1.000,2.000)-(4.000,5.000) c7\n"},
      {"an entity in paper space is not drawn", "0 LINE|67 1|11 1|0 LINE|67 0|11 2",
       "line (0.000,0.000)-(2.000,0.000) c7\n"},
      {"an invisible entity is not drawn", "0 LINE|60 1|11 1", ""},
      {"RAY and XLINE are not drawn where the sink has no box for them (measuring)",
       "0 RAY|10 0|20 0|11 1|21 0|0 XLINE|10 0|20 0|11 0|21 1", ""},
      {"a LEADER and its arrow head", "0 LEADER|71 1|76 2|10 0|20 0|10 12|20 0",
       "line (0.000,0.000)-(12.000,0.000) c7\nline (0.000,0.000)-(3.000,0.500) c7\n"
       "line (3.000,0.500)-(3.000,-0.500) c7\nline (3.000,-0.500)-(0.000,0.000) c7\n"
       "fill [3 points] (0.000,0.000) (3.000,0.500) (3.000,-0.500) c7\n"},
      {"an MTEXT's embedded object does not move it",
       "0 MTEXT|10 1|20 2|40 1|71 7|1 AB|101 Embedded Object|70 1|10 1|20 0|11 50|21 9",
       "text 'AB' (1.000,2.000) h=1.000 r=0.000 a=7 c7\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Shapes("", "", c.entities), c.shapes) << c.name;
  }
}

TEST(SceneHatch, ASolidFillOfItsArcBoundary) {
  // One edge path: a line from (10, 0) to (0, 0) and the upper half circle back; solid. The
  // boundary is not drawn: the fill shows it.
  const char* hatch =
      "0 HATCH|10 0|20 0|30 0|2 SOLID|70 1|71 0|91 1|"
      "92 1|93 2|72 1|10 10|20 0|11 0|21 0|72 2|10 5|20 0|40 5|50 180|51 360|73 0|97 0|"
      "75 0|76 1|98 0";
  EntityRig rig;
  test::RecordingSink sink;
  rig.Read(Drawing("", "", hatch), sink);
  // One loop: the line's two ends and the arc's chain (16 chords at least). The arc is
  // clockwise: stored as the complements, 180 to 360 is the half from 0 to 180.
  const std::string& shapes = sink.text;
  ASSERT_EQ(shapes.substr(0, 6), "fill [") << shapes;
  EXPECT_GT(std::stoi(shapes.substr(6)), 2 + 16);
  EXPECT_EQ(shapes.substr(shapes.find(" points]")), " points] c7\n");
  ASSERT_EQ(sink.shapes, 1u);
}

// A square boundary path of polyline type with the path flags given.
std::string Square(int flags, double x0, double y0, double x1, double y1) {
  const auto n = [](double v) { return test::Number(v); };
  return "92 " + std::to_string(flags) + "|72 0|73 1|93 4|10 " + n(x0) + "|20 " + n(y0) + "|10 " +
         n(x1) + "|20 " + n(y0) + "|10 " + n(x1) + "|20 " + n(y1) + "|10 " + n(x0) + "|20 " +
         n(y1) + "|97 0|";
}

// A HATCH of the paths, the style and the rest (a pattern's groups, a gradient's).
std::string Hatch(bool solid, const std::string& paths, int count, int style,
                  const std::string& rest) {
  return std::string("0 HATCH|2 ") + (solid ? "SOLID|70 1" : "P|70 0") + "|91 " +
         std::to_string(count) + "|" + paths + "75 " + std::to_string(style) + "|76 1|" + rest +
         "98 0";
}

TEST(SceneHatch, LoopsAsTheStyleTakesThem) {
  // External (1) and outermost (16) flags, each with the polyline flag (2).
  const std::string outer = Square(3, 0, 0, 10, 10), island = Square(18, 3, 3, 7, 7);
  const struct {
    const char* name;
    std::string hatch;
    const char* shapes;
  } kCases[] = {
      {"odd parity: the island is a hole", Hatch(true, outer + island, 2, 0, ""),
       "fill [4 points] [4 points] c7\n"},
      {"ignore: the external boundary only", Hatch(true, outer + island, 2, 2, ""),
       "fill [4 points] (0.000,0.000) (10.000,0.000) (10.000,10.000) (0.000,10.000) c7\n"},
      {"outer: the outermost level, not the island inside it",
       Hatch(true, outer + Square(18, 2, 2, 8, 8) + Square(2, 4, 4, 6, 6), 3, 1, ""),
       "fill [4 points] [4 points] c7\n"},
      {"a style that takes no loop takes all", Hatch(true, Square(2, 0, 0, 10, 10), 1, 2, ""),
       "fill [4 points] (0.000,0.000) (10.000,0.000) (10.000,10.000) (0.000,10.000) c7\n"},
      {"a gradient: a solid fill of its first colour",
       Hatch(true, outer, 1, 0,
             "450 1|451 0|460 0|461 0|452 0|462 1|453 2|463 0|63 5|421 255|463 1|63 2|"
             "421 65535|470 LINEAR|"),
       "fill [4 points] (0.000,0.000) (10.000,0.000) (10.000,10.000) (0.000,10.000) c5\n"},
      {"a pattern without line families shows its boundary", Hatch(false, outer, 1, 0, "78 0|"),
       "line (0.000,0.000)-(10.000,0.000) c7\nline (10.000,0.000)-(10.000,10.000) c7\n"
       "line (10.000,10.000)-(0.000,10.000) c7\nline (0.000,10.000)-(0.000,0.000) c7\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Shapes("", "", c.hatch), c.shapes) << c.name;
  }
}

TEST(SceneHatch, PatternLinesClippedAndDashed) {
  const std::string outer = Square(3, 0, 0, 10, 10), island = Square(18, 3, 3, 7, 7);
  // The pattern's groups: one family of angle, base point, offset and dash items.
  const auto family = [](const char* groups) {
    return std::string("52 0|41 1|77 0|78 1|") + groups + "|";
  };
  const struct {
    const char* name;
    std::string hatch;
    const char* shapes;
  } kCases[] = {
      {"lines 2.5 apart through (0, 1), solid",
       Hatch(false, outer, 1, 0, family("53 0|43 0|44 1|45 0|46 2.5|79 0")),
       "line (0.000,1.000)-(10.000,1.000) c7\nline (0.000,3.500)-(10.000,3.500) c7\n"
       "line (0.000,6.000)-(10.000,6.000) c7\nline (0.000,8.500)-(10.000,8.500) c7\n"},
      {"around an island",
       Hatch(false, outer + island, 2, 0, family("53 0|43 0|44 1|45 0|46 2.5|79 0")),
       "line (0.000,1.000)-(10.000,1.000) c7\n"
       "line (0.000,3.500)-(3.000,3.500) c7\nline (7.000,3.500)-(10.000,3.500) c7\n"
       "line (0.000,6.000)-(3.000,6.000) c7\nline (7.000,6.000)-(10.000,6.000) c7\n"
       "line (0.000,8.500)-(10.000,8.500) c7\n"},
      {"dashes 2 on, 1 off, each line's pattern one further along (offset 1, 5)",
       Hatch(false, outer, 1, 0, family("53 0|43 0|44 1|45 1|46 5|79 2|49 2|49 -1")),
       "line (0.000,1.000)-(2.000,1.000) c7\nline (3.000,1.000)-(5.000,1.000) c7\n"
       "line (6.000,1.000)-(8.000,1.000) c7\nline (9.000,1.000)-(10.000,1.000) c7\n"
       "line (1.000,6.000)-(3.000,6.000) c7\nline (4.000,6.000)-(6.000,6.000) c7\n"
       "line (7.000,6.000)-(9.000,6.000) c7\n"},
      {"dots 3 apart on upright lines 4 apart, in the hatch's colour, without its line type",
       "0 HATCH|62 3|6 DASHED|" +
           Hatch(false, outer, 1, 0, family("53 90|43 1|44 0.5|45 -4|46 0|79 2|49 0|49 -3"))
               .substr(8),
       "dot (9.000,0.500) c3\ndot (9.000,3.500) c3\ndot (9.000,6.500) c3\n"
       "dot (9.000,9.500) c3\ndot (5.000,0.500) c3\ndot (5.000,3.500) c3\n"
       "dot (5.000,6.500) c3\ndot (5.000,9.500) c3\ndot (1.000,0.500) c3\n"
       "dot (1.000,3.500) c3\ndot (1.000,6.500) c3\ndot (1.000,9.500) c3\n"},
      {"through an INSERT: the block's scale and turn apply to the lines",
       "0 INSERT|2 H|10 100|20 0|41 2|42 2|50 90", ""},
  };
  for (const auto& c : kCases) {
    if (c.hatch.starts_with("0 INSERT")) {
      // The first case's hatch in a block, doubled and turned a quarter: upright lines 5
      // apart at x = 100 - 2, - 7, - 12, - 17.
      EXPECT_EQ(Shapes("", "0 BLOCK|2 H|" + kCases[0].hatch + "|0 ENDBLK", c.hatch),
                "line (98.000,0.000)-(98.000,20.000) c7\nline (93.000,0.000)-(93.000,20.000) c7\n"
                "line (88.000,0.000)-(88.000,20.000) c7\nline (83.000,0.000)-(83.000,20.000) c7\n")
          << c.name;
      continue;
    }
    EXPECT_EQ(Shapes("", "", c.hatch), c.shapes) << c.name;
  }
}

TEST(SceneHatch, APatternFinerThanThePenIsFilledAndOneTooLargeIsCut) {
  const std::string outer = Square(3, 0, 0, 10, 10);
  const std::string fine =
      Hatch(false, outer, 1, 0, "52 0|41 1|77 0|78 1|53 0|43 0|44 0|45 0|46 0.1|79 0|");
  EntityRig rig;
  test::RecordingSink sink;
  sink.penWidth = 0.25;  // lines 0.1 apart run into one
  rig.Read(Drawing("", "", fine), sink);
  EXPECT_EQ(sink.text,
            "fill [4 points] (0.000,0.000) (10.000,0.000) (10.000,10.000) (0.000,10.000) c7\n");
  // Without a pen, lines 0.00005 apart: a hundred thousand lines, then the rest is left out and
  // counted; the hatch after it is drawn whole (its 100 lines, 0 to 9.9).
  const std::string dense =
      Hatch(false, outer, 1, 0, "52 0|41 1|77 0|78 1|53 0|43 0|44 0|45 0|46 0.00005|79 0|");
  EntityRig other;
  test::RecordingSink counted;
  counted.record = false;
  other.Read(Drawing("", "", dense + "|" + fine), counted);
  EXPECT_EQ(other.patternsCut, 1);
  EXPECT_EQ(counted.shapes, static_cast<size_t>(kMaxPatternPieces) + 100);
}

TEST(SceneWidths, PolylineSegmentsWithWidthsAsBands) {
  const struct {
    const char* name;
    const char* entities;
    const char* shapes;
  } kCases[] = {
      {"a constant width, mitred at the corner, free at both ends",
       "0 LWPOLYLINE|90 3|43 2|10 0|20 0|10 10|20 0|10 10|20 10",
       "band free (0.000,1.000)|(0.000,-1.000) (9.000,1.000)|(11.000,-1.000) "
       "(9.000,10.000)|(11.000,10.000) free c7\n"},
      {"a start and an end width", "0 LWPOLYLINE|90 2|10 0|20 0|40 0|41 4|10 10|20 0",
       "band free (0.000,0.000)|(0.000,0.000) (10.000,2.000)|(10.000,-2.000) free c7\n"},
      {"the constant width before the vertices' own",
       "0 LWPOLYLINE|90 2|43 1|10 0|20 0|40 5|41 5|10 10|20 0",
       "band free (0.000,0.500)|(0.000,-0.500) (10.000,0.500)|(10.000,-0.500) free c7\n"},
      {"a closed ring, mitred all round",
       "0 LWPOLYLINE|90 4|70 1|43 2|10 0|20 0|10 10|20 0|10 10|20 10|10 0|20 10",
       "band (1.000,1.000)|(-1.000,-1.000) (9.000,1.000)|(11.000,-1.000) "
       "(9.000,9.000)|(11.000,11.000) (1.000,9.000)|(-1.000,11.000) "
       "(1.000,1.000)|(-1.000,-1.000) c7\n"},
      {"a segment without width stays a line",
       "0 LWPOLYLINE|90 3|10 0|20 0|10 5|20 0|40 2|41 2|10 10|20 0",
       "line (0.000,0.000)-(5.000,0.000) c7\n"
       "band free (5.000,1.000)|(5.000,-1.000) (10.000,1.000)|(10.000,-1.000) free c7\n"},
      {"a POLYLINE's default widths and a vertex's own",
       "0 POLYLINE|66 1|40 2|41 2|0 VERTEX|10 0|20 0|0 VERTEX|10 10|20 0|40 4|41 0|"
       "0 VERTEX|10 10|20 10|0 SEQEND",
       "band free (0.000,1.000)|(0.000,-1.000) (8.200,1.000)|(12.200,-1.000) "
       "(10.000,10.000)|(10.000,10.000) free c7\n"},
      {"a turn too sharp for a mitre is bevelled",
       "0 LWPOLYLINE|90 3|43 1|10 0|20 0|10 10|20 0|10 0|20 0.5",
       "band free (0.000,0.500)|(0.000,-0.500) (10.000,0.500)|(10.000,-0.500) "
       "(9.975,-0.499)|(10.025,0.499) (-0.025,0.001)|(0.025,0.999) free c7\n"},
      {"an arc that does not go on from the line is a band of its own, a section at its "
       "lowest point among its even steps",
       "0 LWPOLYLINE|90 3|43 1|10 0|20 0|10 10|20 0|42 1|10 20|20 0",
       "band free (0.000,0.500)|(0.000,-0.500) (10.000,0.500)|(10.000,-0.500) c7\n"
       "band (10.500,0.000)|(9.500,0.000) (10.530,-0.522)|(9.537,-0.639) ..25.. "
       "(19.470,-0.522)|(20.463,-0.639) (19.500,0.000)|(20.500,0.000) free c7\n"},
      {"a 3D polyline has no widths",
       "0 POLYLINE|70 8|40 2|41 2|0 VERTEX|10 1|20 2|0 VERTEX|10 4|20 5|0 SEQEND",
       "line (1.000,2.000)-(4.000,5.000) c7\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Shapes("", "", c.entities), c.shapes) << c.name;
  }
}

TEST(SceneWidths, ADonutIsOneBandAroundItsCircle) {
  // Two half circles of width 2 about (5, 0), radius 5: one band, closed, from 4 to 6 out.
  EntityRig rig;
  test::RecordingSink sink;
  rig.Read(Drawing("", "", "0 LWPOLYLINE|90 2|70 1|43 2|10 0|20 0|42 1|10 10|20 0|42 1"), sink);
  ASSERT_EQ(sink.bands.size(), 1u) << sink.text;
  const std::vector<Vec2>& b = sink.bands[0];
  const size_t n = b.size() / 2;
  ASSERT_GT(n, 32u);
  for (size_t k = 0; k < n; ++k) {
    EXPECT_NEAR(Length(b[k] - Vec2{5, 0}), 4, 1e-9) << k;      // the left side: inside
    EXPECT_NEAR(Length(b[n + k] - Vec2{5, 0}), 6, 1e-9) << k;  // the right: outside
  }
  EXPECT_EQ(test::Point(b[0]), test::Point(b[n - 1]));  // it closes on itself
  EXPECT_EQ(sink.text.find("free"), std::string::npos);
}

TEST(SceneSpline, ClampedCubicFromItsControlPointsAndKnots) {
  // Knots 0 0 0 0 1 1 1 1: the cubic Bezier curve of the four points.
  EntityRig rig;
  test::RecordingSink sink;
  rig.Read(Drawing("", "",
                   "0 SPLINE|70 8|71 3|72 8|73 4|74 0|40 0|40 0|40 0|40 0|40 1|40 1|40 1|40 1|"
                   "10 0|20 0|10 1|20 2|10 3|20 2|10 4|20 0"),
           sink);
  ASSERT_EQ(sink.curves.size(), 1u);
  const std::vector<Vec2>& chain = sink.curves[0];
  EXPECT_EQ(test::Point(chain.front()), "(0.000,0.000)");
  EXPECT_EQ(test::Point(chain.back()), "(4.000,0.000)");
  // Every chord stays within the sink's tolerance of the curve: the curve's points at 1000
  // parameters are each near some chord.
  const auto bezier = [](double t) {
    const double s = 1 - t;
    return Vec2{3 * s * s * t * 1 + 3 * s * t * t * 3 + t * t * t * 4,
                3 * s * s * t * 2 + 3 * s * t * t * 2};
  };
  for (int i = 0; i <= 1000; ++i) {
    const Vec2 p = bezier(i / 1000.0);
    double nearest = 1e9;
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
      const Vec2 a = chain[k], b = chain[k + 1], ab = b - a;
      const double t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0, 1.0);
      nearest = std::min(nearest, Length(p - (a + ab * t)));
    }
    EXPECT_LE(nearest, 0.01) << "t = " << i / 1000.0;
  }
  EXPECT_LT(chain.size(), 200u);
}

TEST(SceneSpline, FitPointsOnlyPassThroughThem) {
  EntityRig rig;
  test::RecordingSink sink;
  rig.Read(Drawing("", "", "0 SPLINE|71 3|74 4|11 0|21 0|11 1|21 1|11 2|21 0|11 3|21 1"), sink);
  ASSERT_EQ(sink.curves.size(), 1u);
  for (const Vec2 fit : {Vec2{0, 0}, Vec2{1, 1}, Vec2{2, 0}, Vec2{3, 1}}) {
    bool found = false;
    for (Vec2 p : sink.curves[0]) found = found || Length(p - fit) < 1e-9;
    EXPECT_TRUE(found) << test::Point(fit);
  }
}

}  // namespace
}  // namespace mz
