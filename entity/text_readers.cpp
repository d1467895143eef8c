/*
 * Collects the groups of TEXT, ATTRIB, ATTDEF and MTEXT records into a TextRecord and passes it to
 * the sink with a map from the text's own plane to the output. The three single-line kinds share
 * one reader, steered by the text kind and by whether text or tag is shown. MTEXT has its own
 * reader, because its text comes in pieces and its insertion point and direction are world values
 * that must first be brought into the text's plane.
 */
#include "entity/text_readers.hpp"

#include <cmath>
#include <string>

namespace mz {

namespace {

// What a single-line text shows: a TEXT's or an ATTRIB's text (group 1), an ATTDEF's tag (2).
enum class Shown { kText, kTag };

// A TEXT, an ATTRIB or an ATTDEF: the same groups but for the vertical alignment (73, an
// attribute's 74), an attribute's invisible flag (70 bit 1, which a definition's tag does not
// heed: it says how its attributes show) and what is shown.
void ReadSingleLineText(SceneContext& scene, const Entity& entity, TextKind kind,
                        Shown shown = Shown::kText) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
  TextRecord t;
  t.kind = kind;
  t.coding = scene.Model().coding;
  t.pen = look.pen;
  double z = 0.0;
  int flags = 0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 1:
        if (shown == Shown::kText) t.text = r.Value(i);
        break;
      case 2:
        if (shown == Shown::kTag) t.text = r.Value(i);
        break;
      case 7:
        t.style = r.Value(i);
        break;
      case 10:
        t.insert.x = r.Number(i);
        break;
      case 20:
        t.insert.y = r.Number(i);
        break;
      case 30:
        if (Tilted(look.extrusion)) z = r.Number(i);
        break;
      case 11:
        t.align.x = r.Number(i);
        // Only group 11 marks the alignment point as present; a 21 alone leaves it unused in the
        // layout.
        t.hasAlign = true;
        break;
      case 21:
        t.align.y = r.Number(i);
        break;
      case 40:
        t.height = r.Number(i);
        break;
      case 41:
        t.widthFactor = r.Number(i);
        break;
      case 50:
        t.rotation = r.Number(i);
        break;
      case 51:
        t.oblique = r.Number(i);
        break;
      case 70:
        flags = IntOf(r.Number(i));
        break;
      case 71:
        t.generation = IntOf(r.Number(i));
        break;
      case 72:
        t.horizontal = IntOf(r.Number(i));
        break;
      case 73:
        // Each kind heeds one group for the vertical alignment, so a 73 on an attribute or a 74 on
        // a TEXT changes nothing.
        if (kind == TextKind::kText) t.vertical = IntOf(r.Number(i));
        break;
      case 74:
        if (kind == TextKind::kAttribute) t.vertical = IntOf(r.Number(i));
        break;
      default:
        break;
    }
  }
  // Tested after the loop, so the flag counts wherever group 70 stands in the record.
  if (shown == Shown::kText && kind == TextKind::kAttribute && (flags & 1)) return;  // invisible
  scene.Sink().Text(t, InOcs(scene.ToOutput(frame), look.extrusion, z));
}

}  // namespace

void ReadText(SceneContext& scene, const Entity& entity) {
  ReadSingleLineText(scene, entity, TextKind::kText);
}
void ReadAttribute(SceneContext& scene, const Entity& entity) {
  ReadSingleLineText(scene, entity, TextKind::kAttribute);
}
void ReadAttributeDefinition(SceneContext& scene, const Entity& entity) {
  // Inside a block it is the definition of the INSERTs' attributes, drawn as their ATTRIBs.
  if (entity.frame.depth == 0) ReadSingleLineText(scene, entity, TextKind::kAttribute, Shown::kTag);
}

void ReadMText(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  const Frame& frame = entity.frame;
  // The pieces are joined in the scene's shared work buffer, which is cleared for each MTEXT and
  // keeps its storage between them.
  std::string& text = scene.Work().text;
  TextRecord t;
  t.kind = TextKind::kMText;
  t.coding = scene.Model().coding;
  t.pen = look.pen;
  Vec3 insert, direction;
  bool hasDirection = false;
  text.clear();
  std::string_view last;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 1:
        // Held back until the loop ends, so the group 1 piece follows the group 3 pieces in
        // whatever order they are read. A second group 1 would replace the first.
        last = r.Value(i);
        break;
      case 3:
        text.append(r.Value(i));
        break;
      case 7:
        t.style = r.Value(i);
        break;
      case 10:
        insert.x = r.Number(i);
        break;
      case 20:
        insert.y = r.Number(i);
        break;
      case 30:
        insert.z = r.Number(i);
        break;
      case 11:
        direction.x = r.Number(i);
        hasDirection = true;
        break;
      case 21:
        direction.y = r.Number(i);
        break;
      case 31:
        direction.z = r.Number(i);
        break;
      case 40:
        t.height = r.Number(i);
        break;
      case 41:
        t.boxWidth = r.Number(i);
        break;
      case 44:
        t.lineSpacing = r.Number(i);
        break;
      case 50:
        t.rotation = r.Number(i);
        break;
      case 71:
        t.attachment = IntOf(r.Number(i));
        break;
      default:
        break;
    }
  }
  text.append(last);
  // The record holds only a view, so it is taken after the last append; a later append could move
  // the buffer and leave the view dangling.
  t.text = text;
  t.direction = {direction.x, direction.y};
  const Vec3 n = UnitOrZ(look.extrusion);
  if (hasDirection) {
    const Vec2 d = PlanToOcs(n, direction);
    // The direction overrides group 50 regardless of their order in the record; one that vanishes
    // in the text's plane leaves group 50 in force. With the normal along Z, a direction of (0, 1)
    // gives 90 degrees.
    if (d.x != 0.0 || d.y != 0.0) t.rotation = std::atan2(d.y, d.x) / kRadiansPerDegree;
  }
  t.insert = PlanToOcs(n, insert);
  // The insertion point's distance along the normal is the height of the text's plane: with n =
  // (0, 0, 1), the point (4, 2, 5) gives 5.
  const double elevation = insert.x * n.x + insert.y * n.y + insert.z * n.z;
  scene.Sink().Text(t, InOcs(scene.ToOutput(frame), n, elevation));
}

}  // namespace mz
