#include "entity/insert_readers.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "entity/text_readers.hpp"

namespace mz {

namespace {

// The groups of an INSERT: the block's name, where and how it is placed, and its rows and
// columns.
struct Placement {
  std::string_view name;
  Vec2 at;
  double z = 0.0, sx = 1.0, sy = 1.0, rotation = 0.0, columnSpacing = 0.0, rowSpacing = 0.0;
  int columns = 1, rows = 1;
};

Placement ReadPlacement(const RecordRef& r, const Look& look) {
  Placement p;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 2:
        p.name = r.Value(i);
        break;
      case 10:
        p.at.x = r.Number(i);
        break;
      case 20:
        p.at.y = r.Number(i);
        break;
      case 30:
        if (Tilted(look.extrusion)) p.z = r.Number(i);
        break;
      case 41:
        p.sx = r.Number(i);
        break;
      case 42:
        p.sy = r.Number(i);
        break;
      case 50:
        p.rotation = r.Number(i);
        break;
      case 70:
        p.columns = std::max(1, IntOf(r.Number(i)));
        break;
      case 71:
        p.rows = std::max(1, IntOf(r.Number(i)));
        break;
      case 44:
        p.columnSpacing = r.Number(i);
        break;
      case 45:
        p.rowSpacing = r.Number(i);
        break;
      default:
        break;
    }
  }
  return p;
}

// The block in each cell of the rows and columns, in the child frame (whose toWorld it sets);
// once the budget is spent, the cells left are counted as left out.
void ExpandCells(SceneContext& scene, int block, const Placement& p, const Look& look,
                 const Frame& frame, Frame& child) {
  const BlockDefinition& def = scene.Model().blocks.At(block);
  const Affine place = InOcs(frame.toWorld, look.extrusion, p.z)
                           .After(Affine::Translation(p.at.x, p.at.y))
                           .After(Affine::Rotation(p.rotation * kRadiansPerDegree));
  const Affine shape =
      Affine::Scaling(p.sx, p.sy).After(Affine::Translation(-def.base.x, -def.base.y));
  for (int row = 0; row < p.rows; ++row) {
    for (int column = 0; column < p.columns; ++column) {
      if (scene.BudgetSpent()) {
        // The cells left out, each a copy of the block.
        scene.LeaveOut((int64_t{p.rows - row} * p.columns - column) * (def.end - def.first));
        return;
      }
      child.toWorld = place.After(Affine::Translation(column * p.columnSpacing, row * p.rowSpacing))
                          .After(shape);
      scene.Expand(block, child);
    }
  }
}

// The ATTRIB records after an INSERT, up to its SEQEND (any other record is given back): drawn
// where they stand in the INSERT's own frame, BYBLOCK being the INSERT's pen, when shown (they
// go with their INSERT: none on a layer that is off, frozen or not plotted).
void ReadAttributes(SceneContext& scene, RecordSource& source, const Frame& frame,
                    const Pen& insertPen, bool shown) {
  Frame owner = frame;
  owner.block = insertPen;
  RecordRef a;
  while (source.Next(a)) {
    if (a.type == "SEQEND") break;
    if (a.type != "ATTRIB") {
      source.Unread();
      break;
    }
    if (!shown) continue;
    Look look;
    if (scene.Resolve(a, owner, look)) ReadAttribute(scene, Entity{a, look, owner, source});
  }
}

}  // namespace

void ReadInsert(SceneContext& scene, const Entity& entity) {
  const Look& look = entity.look;
  const Placement p = ReadPlacement(entity.record, look);
  const int block = scene.Model().blocks.Find(p.name);
  // The pen outlives the INSERT's record, which the attributes overwrite.
  const std::string lineType(look.pen.lineType);
  Frame child;
  child.block = {look.pen.aci, lineType};
  child.layer = look.layer;
  child.depth = entity.frame.depth + 1;
  // A frozen layer hides the whole INSERT; an off layer only what inherits it (layer "0").
  const bool shown = !look.frozen && !look.hidden;
  if (shown && block >= 0) ExpandCells(scene, block, p, look, entity.frame, child);
  ReadAttributes(scene, entity.source, entity.frame, child.block, look.drawn);
}

void ReadDimension(SceneContext& scene, const Entity& entity) {
  const Look& look = entity.look;
  if (look.frozen || look.hidden) return;
  Frame child;
  child.toWorld = InOcs(entity.frame.toWorld, look.extrusion);
  child.block = look.pen;
  child.layer = look.layer;
  child.depth = entity.frame.depth + 1;
  scene.Expand(scene.Model().blocks.Find(entity.record.ValueOf(2)), child);
}

void ReadTable(SceneContext& scene, const Entity& entity) {
  const RecordRef& r = entity.record;
  const Look& look = entity.look;
  if (look.frozen || look.hidden) return;
  const int block = scene.Model().blocks.Find(r.ValueOf(2));
  if (block < 0) return;
  // The block reference's insertion point: the first 10, 20, 30 (the cells' groups follow).
  const Vec2 base = scene.Model().blocks.At(block).base;
  const double z = Tilted(look.extrusion) ? r.NumberOf(30) : 0.0;
  Frame child;
  child.toWorld = InOcs(entity.frame.toWorld, look.extrusion, z)
                      .After(Affine::Translation(r.NumberOf(10) - base.x, r.NumberOf(20) - base.y));
  child.block = look.pen;
  child.layer = look.layer;
  child.depth = entity.frame.depth + 1;
  scene.Expand(block, child);
}

}  // namespace mz
