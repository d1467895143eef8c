// The entity model's later kinds, each as a small drawing and the shapes it gives in world
// coordinates: endless lines within their box, attribute definitions, meshes, image and wipeout
// frames, tables, multilines with their styles, multileaders, and shapes counted.
#include <gtest/gtest.h>

#include <string>

#include "entity/scene.hpp"
#include "tests/entity/entity_rig.hpp"

namespace mz {
namespace {

using test::Drawing;
using test::EntityRig;

std::string Shapes(std::string_view layers, std::string_view blocks, std::string_view entities,
                   std::string_view objects = {}) {
  EntityRig rig;
  return rig.Shapes(Drawing(layers, blocks, entities, objects));
}

TEST(SceneEndless, RaysAndXlinesWithinTheBoxOfEverythingElse) {
  EntityRig rig;
  test::RecordingSink sink;
  sink.endlessBox.Add(Vec2{0, 0});
  sink.endlessBox.Add(Vec2{10, 10});
  rig.Read(Drawing("", "0 BLOCK|2 R|0 RAY|10 0|20 0|11 1|21 0|0 ENDBLK",
                   "0 RAY|10 2|20 3|11 1|21 1|"      // leaves through the top side
                   "0 RAY|10 2|20 3|11 -1|21 0|"     // through the left one
                   "0 XLINE|10 5|20 5|11 0|21 2|"    // both ways, whatever its direction's length
                   "0 XLINE|10 20|20 20|11 1|21 0|"  // misses the box
                   "0 RAY|10 20|20 5|11 1|21 0|"     // points away from it
                   "0 RAY|10 2|20 3|11 0|21 0|"      // no direction
                   "0 INSERT|2 R|10 1|20 1|41 2|42 2|50 0"),
           sink);
  EXPECT_EQ(sink.text,
            "line (2.000,3.000)-(9.000,10.000) c7\n"
            "line (2.000,3.000)-(0.000,3.000) c7\n"
            "line (5.000,0.000)-(5.000,10.000) c7\n"
            "line (1.000,1.000)-(10.000,1.000) c7\n");
}

TEST(SceneAttributeDefinition, ItsTagWhereItsTextWouldStandOnlyOutsideBlocks) {
  // The tag (group 2), not the default value (1) or the prompt (3), aligned by 72 and 74 as an
  // attribute; shown even when its attributes are invisible (70 bit 1). In a block it is the
  // INSERT's ATTRIB that is drawn.
  EXPECT_EQ(Shapes("", "0 BLOCK|2 B|0 ATTDEF|10 0|20 0|40 1|1 V|2 INNER|3 P|70 0|0 ENDBLK",
                   "0 ATTDEF|10 1|20 2|40 1|1 default|2 TAG|3 Prompt|70 1|72 1|74 2|11 3|21 2|"
                   "0 INSERT|2 B|66 1|10 5|20 5|"
                   "0 ATTRIB|10 5|20 5|40 1|1 VALUE|2 INNER|70 0|0 SEQEND"),
            "text 'TAG' (1.000,2.000) h=1.000 r=0.000 align=1/2 (3.000,2.000) c7\n"
            "text 'VALUE' (5.000,5.000) h=1.000 r=0.000 c7\n");
}

TEST(SceneMesh, EachEdgeOfItsFacesAndOfItsEdgeListOnce) {
  // Two quads sharing the edge 1-4, and an edge list that adds 0-5, repeats 0-1 and names a
  // vertex the mesh does not have.
  EXPECT_EQ(Shapes("", "",
                   "0 MESH|71 2|72 0|91 0|92 6|10 0|20 0|30 0|10 1|20 0|10 2|20 0|10 0|20 1|"
                   "10 1|20 1|10 2|20 1|93 10|90 4|90 0|90 1|90 4|90 3|90 4|90 1|90 2|90 5|90 4|"
                   "94 3|90 0|90 5|90 1|90 0|90 9|90 2|95 0"),
            "line (0.000,0.000)-(1.000,0.000) c7\nline (0.000,0.000)-(0.000,1.000) c7\n"
            "line (0.000,0.000)-(2.000,1.000) c7\nline (1.000,0.000)-(2.000,0.000) c7\n"
            "line (1.000,0.000)-(1.000,1.000) c7\nline (2.000,0.000)-(2.000,1.000) c7\n"
            "line (0.000,1.000)-(1.000,1.000) c7\nline (1.000,1.000)-(2.000,1.000) c7\n");
}

TEST(SceneFrames, ImageAndWipeoutByTheirBoundaries) {
  // An image of 4 x 2 pixels of 0.5 at (10, 20); its boundary's pixel coordinates run from the
  // top left corner downward, the pixel centres whole.
  const std::string image = "0 IMAGE|10 10|20 20|11 0.5|21 0|12 0|22 0.5|13 4|23 2|";
  const std::string wholeImage =
      "line (10.000,21.000)-(12.000,21.000) c7\nline (12.000,21.000)-(12.000,20.000) c7\n"
      "line (12.000,20.000)-(10.000,20.000) c7\nline (10.000,20.000)-(10.000,21.000) c7\n";
  const struct {
    const char* name;
    std::string entity;
    std::string shapes;
  } kCases[] = {
      {"an image without clipping: its rectangle",
       image + "280 0|71 1|14 0.5|24 -0.5|14 3.5|24 1.5", wholeImage},
      {"an image clipped without a boundary", image + "280 1", wholeImage},
      {"an image clipped by a rectangle of two corners",
       image + "280 1|71 1|91 2|14 0.5|24 -0.5|14 3.5|24 1.5",
       "line (10.500,21.000)-(12.000,21.000) c7\nline (12.000,21.000)-(12.000,20.000) c7\n"
       "line (12.000,20.000)-(10.500,20.000) c7\nline (10.500,20.000)-(10.500,21.000) c7\n"},
      {"a wipeout's polygon, whatever its clipping flag, closed",
       "0 WIPEOUT|10 0|20 0|11 10|21 0|12 0|22 10|13 1|23 1|280 0|71 2|91 3|"
       "14 -0.5|24 0.5|14 0.5|24 0.5|14 0|24 -0.5",
       "line (0.000,0.000)-(10.000,0.000) c7\nline (10.000,0.000)-(5.000,10.000) c7\n"
       "line (5.000,10.000)-(0.000,0.000) c7\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Shapes("", "", c.entity), c.shapes) << c.name;
}

TEST(SceneTable, ItsAnonymousBlockAtItsInsertionPoint) {
  // The cells' groups after the insertion point do not move it; BYBLOCK is the table's pen; a
  // frozen layer hides it.
  const char* blocks = "0 BLOCK|2 *T1|10 0|20 0|0 LINE|8 0|62 0|10 0|20 0|11 5|21 0|0 ENDBLK";
  EXPECT_EQ(Shapes("0 LAYER|2 F|70 1", blocks,
                   "0 ACAD_TABLE|62 3|2 *T1|10 100|20 50|30 0|11 1|21 0|91 2|92 1|141 5|142 5|"
                   "0 ACAD_TABLE|8 F|2 *T1|10 0|20 0"),
            "line (100.000,50.000)-(105.000,50.000) c3\n");
}

// Multiline styles: square start and round end caps with an element in red, and a filled one
// with miters shown, its elements BYBLOCK and DASHED.
const char* kMlineStyles =
    "0 MLINESTYLE|2 CAPPED|70 1040|3 |62 256|51 90|52 90|71 2|"
    "49 0.5|62 1|6 BYLAYER|49 -0.5|62 256|6 BYLAYER|"
    "0 MLINESTYLE|2 FILLED|70 3|62 3|71 2|49 1|62 0|6 BYBLOCK|49 0|62 5|6 DASHED";

TEST(SceneMline, ElementsCapsAndColoursOfItsStyle) {
  // The elements where the vertices place them (1 and -1 along the miter), caps by the style.
  EXPECT_EQ(Shapes("", "",
                   "0 MLINE|2 CAPPED|40 2|70 1|71 1|72 2|73 2|10 0|20 0|"
                   "11 0|21 0|12 1|22 0|13 0|23 1|74 2|41 1|41 0|75 0|74 2|41 -1|41 0|75 0|"
                   "11 10|21 0|12 1|22 0|13 0|23 1|74 2|41 1|41 0|75 0|74 2|41 -1|41 0|75 0",
                   kMlineStyles),
            "line (0.000,1.000)-(10.000,1.000) c1\n"
            "line (0.000,-1.000)-(10.000,-1.000) c7\n"
            "line (0.000,-1.000)-(0.000,0.000) c7\nline (0.000,0.000)-(0.000,1.000) c1\n"
            "arc (10.000,0.000) r=1.000 from=270.000 sweep=90.000 c7\n"
            "arc (10.000,0.000) r=1.000 from=0.000 sweep=90.000 c1\n");
}

TEST(SceneMline, AtTheStylesOffsetsWhereTheVerticesDoNotPlaceThem) {
  // Scale 4, justified at the top: the offsets 0.5 and -0.5 become 0 and -4.
  EXPECT_EQ(Shapes("", "",
                   "0 MLINE|2 capped|40 4|70 0|71 1|72 2|73 2|10 0|20 10|"
                   "11 0|21 10|12 1|22 0|13 0|23 1|11 10|21 10|12 1|22 0|13 0|23 1",
                   kMlineStyles),
            "line (0.000,10.000)-(10.000,10.000) c1\n"
            "line (0.000,6.000)-(10.000,6.000) c7\n"
            "line (0.000,6.000)-(0.000,8.000) c7\nline (0.000,8.000)-(0.000,10.000) c1\n"
            "arc (10.000,8.000) r=2.000 from=270.000 sweep=90.000 c7\n"
            "arc (10.000,8.000) r=2.000 from=0.000 sweep=90.000 c1\n");
}

TEST(SceneMline, BreaksOfAnEditedElementWithoutAStyle) {
  // An element from 0 to 3 and from 5 on; another from 2 on; both in the MLINE's pen.
  EXPECT_EQ(Shapes("", "",
                   "0 MLINE|62 4|2 GONE|40 1|70 1|71 1|72 2|73 2|10 0|20 20|"
                   "11 0|21 20|12 1|22 0|13 0|23 1|74 4|41 0|41 0|41 3|41 5|75 0|74 2|41 -1|41 2|"
                   "75 0|11 10|21 20|12 1|22 0|13 0|23 1|74 2|41 0|41 0|75 0|74 2|41 -1|41 0|75 0",
                   kMlineStyles),
            "line (0.000,20.000)-(3.000,20.000) c4\nline (5.000,20.000)-(10.000,20.000) c4\n"
            "line (2.000,19.000)-(10.000,19.000) c4\n");
}

TEST(SceneMline, FillAndMitersOfItsStyle) {
  // The fill first, in the style's colour; the miter at the inner vertex split between the
  // two elements' pens (BYBLOCK: the MLINE's own).
  const std::string vertex = "12 1|22 0|13 0|23 1|74 2|41 1|41 0|75 0|74 2|41 0|41 0|75 0|";
  EXPECT_EQ(Shapes("", "",
                   "0 MLINE|62 2|2 FILLED|40 1|70 1|71 1|72 3|73 2|10 0|20 0|11 0|21 0|" + vertex +
                       "11 5|21 0|" + vertex + "11 10|21 0|" + vertex,
                   kMlineStyles),
            "fill [6 points] c3\n"
            "line (0.000,1.000)-(5.000,1.000) c2\nline (0.000,0.000)-(5.000,0.000) c5 DASHED\n"
            "line (5.000,1.000)-(10.000,1.000) c2\nline (5.000,0.000)-(10.000,0.000) c5 DASHED\n"
            "line (5.000,0.000)-(5.000,0.500) c5 DASHED\nline (5.000,0.500)-(5.000,1.000) c2\n");
}

TEST(SceneMultiLeader, LeaderLineLandingArrowAndText) {
  // The leader line's vertices, the leader's last point, its landing (dogleg 2 along x), a
  // closed filled arrow head of size 1 at the first vertex; the leader in colour 1 (0xC3:
  // a colour number), the text by layer (0xC0), on a layer of colour 4.
  EXPECT_EQ(Shapes("0 LAYER|2 NOTES|62 4", "",
                   "0 MULTILEADER|8 NOTES|270 2|300 CONTEXT_DATA{|40 1|10 0|20 0|41 0.5|140 1|"
                   "145 0.1|290 1|304 NOTE|12 7|22 4.5|13 1|23 0|42 0|43 0|45 1|90 -1073741824|"
                   "171 1|296 0|302 LEADER{|290 1|291 1|10 4|20 4|11 1|21 0|90 0|40 2|"
                   "304 LEADER_LINE{|10 0|20 0|10 2|20 4|91 0|305 }|271 0|303 }|301 }|"
                   "170 1|91 -1023410175|290 1|291 1|41 2|42 1|172 2"),
            "text 'NOTE' (7.000,4.500) h=0.500 r=0.000 a=1 c4\n"
            "line (0.000,0.000)-(2.000,4.000) c1\nline (2.000,4.000)-(4.000,4.000) c1\n"
            "line (4.000,4.000)-(6.000,4.000) c1\n"
            "line (0.000,0.000)-(0.298,0.969) c1\nline (0.298,0.969)-(0.596,0.820) c1\n"
            "line (0.596,0.820)-(0.000,0.000) c1\n"
            "fill [3 points] (0.000,0.000) (0.298,0.969) (0.596,0.820) c1\n");
}

TEST(SceneMultiLeader, BlockContentAndArrowBlockByTheirHandles) {
  // The blocks by their block records' handles (the BLOCKs' group 330): the content at (10, 10)
  // scaled by 2, the arrow head turned so that its x-axis points out of the tip. A leader
  // attached above its content has no landing. BYBLOCK is the MULTILEADER's pen.
  const char* blocks =
      "0 BLOCK|330 1A|2 TAG|10 0|20 0|0 CIRCLE|62 0|10 0|20 0|40 1|0 ENDBLK|"
      "0 BLOCK|330 2b|2 _TICK|10 0|20 0|0 LINE|62 0|10 -1|20 -1|11 1|21 1|0 ENDBLK";
  EXPECT_EQ(Shapes("", blocks,
                   "0 MULTILEADER|62 3|300 CONTEXT_DATA{|40 1|140 1|290 0|296 1|341 1A|15 10|"
                   "25 10|16 2|26 2|46 0|93 -1056964608|302 LEADER{|10 0|20 4|11 1|21 0|40 2|"
                   "304 LEADER_LINE{|10 0|20 0|10 0|20 4|305 }|271 1|303 }|301 }|170 1|291 1|"
                   "41 2|342 2B|172 1"),
            "circle (10.000,10.000) r=2.000 c3\n"
            "line (0.000,0.000)-(0.000,4.000) c3\n"
            "line (-1.000,1.000)-(1.000,-1.000) c3\n");
}

TEST(SceneShape, CountedWhereItWouldBeDrawnNotDrawn) {
  EntityRig rig;
  test::RecordingSink sink;
  rig.Read(Drawing("0 LAYER|2 OFF|62 -1", "0 BLOCK|2 S|0 SHAPE|2 BOX|10 0|20 0|40 1|0 ENDBLK",
                   "0 SHAPE|2 BOX|10 0|20 0|40 1|0 SHAPE|8 OFF|2 BOX|"
                   "0 INSERT|2 S|70 2|44 5|0 POINT"),
           sink);
  EXPECT_EQ(sink.text, "dot (0.000,0.000) c7\n");
  EXPECT_EQ(rig.shapesLeftOut, 3);
}

}  // namespace
}  // namespace mz
