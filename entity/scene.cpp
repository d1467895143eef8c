/*
 * Walks entity records and hands each to the reader its name has in a sorted table. DrawNext takes
 * a record, DrawTop renews the expansion budget, and Draw resolves the look before it calls the
 * reader, which may take further records from the same source. A reader comes back through Expand
 * to draw a block's records in a child frame, again by Draw. Depth, the marks on active blocks and
 * the shared budget bound that recursion.
 */
#include "entity/scene.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "entity/curve_readers.hpp"
#include "entity/hatch_reader.hpp"
#include "entity/insert_readers.hpp"
#include "entity/mleader_reader.hpp"
#include "entity/mline_reader.hpp"
#include "entity/outline_readers.hpp"
#include "entity/polyline_readers.hpp"
#include "entity/scene_context.hpp"
#include "entity/solid_readers.hpp"
#include "entity/text_readers.hpp"

namespace mz {

namespace {

// What a reader is given when its entity is not drawn (its layer off or frozen, the entity
// invisible or in paper space).
enum class Undrawn {
  kSkipped,  // nothing: there is nothing it would draw
  kRead,     // the entity all the same: it owns the records after it (vertices, attributes), or
             // its block's entities may show (those on layers of their own)
};

struct ReaderEntry {
  std::string_view name;
  EntityReader read;
  Undrawn undrawn = Undrawn::kSkipped;
};

// The readers by entity name, in the order of the names.
constexpr ReaderEntry kReaders[] = {
    {"3DFACE", ReadFace},
    {"3DLINE", ReadLine},
    {"ACAD_TABLE", ReadTable, Undrawn::kRead},
    {"ARC", ReadArc},
    {"ARC_DIMENSION", ReadDimension, Undrawn::kRead},
    {"ATTDEF", ReadAttributeDefinition},
    {"ATTRIB", ReadAttribute},
    {"CIRCLE", ReadCircle},
    {"DIMENSION", ReadDimension, Undrawn::kRead},
    {"ELLIPSE", ReadEllipse},
    {"HATCH", ReadHatch},
    {"IMAGE", ReadImage},
    {"INSERT", ReadInsert, Undrawn::kRead},
    {"LARGE_RADIAL_DIMENSION", ReadDimension, Undrawn::kRead},
    {"LEADER", ReadLeader},
    {"LINE", ReadLine},
    {"LWPOLYLINE", ReadLwPolyline},
    {"MESH", ReadMesh},
    {"MLINE", ReadMline},
    {"MTEXT", ReadMText},
    {"MULTILEADER", ReadMultiLeader},
    {"POINT", ReadPoint},
    {"POLYLINE", ReadPolyline, Undrawn::kRead},
    {"RAY", ReadRay},
    {"SHAPE", ReadShape},
    {"SOLID", ReadSolid},
    {"SPLINE", ReadSpline},
    {"TEXT", ReadText},
    {"TRACE", ReadSolid},
    {"WIPEOUT", ReadWipeout},
    {"XLINE", ReadXline},
};
// The binary search in ReaderFor needs strictly ascending names, so a row out of place or doubled
// stops the build.
static_assert(std::ranges::adjacent_find(kReaders, std::ranges::greater_equal{},
                                         &ReaderEntry::name) == std::ranges::end(kReaders),
              "the readers stand in the order of their names, each name once");

const ReaderEntry* ReaderFor(std::string_view name) {
  // The search gives the first name not less than the one sought, so equality must still be
  // tested: "ARCS" lands on "ARC_DIMENSION" and yields null.
  const auto* entry = std::ranges::lower_bound(kReaders, name, {}, &ReaderEntry::name);
  return entry != std::ranges::end(kReaders) && entry->name == name ? entry : nullptr;
}

bool IsContinuous(std::string_view name) { return EqualsNoCase(name, "CONTINUOUS"); }

}  // namespace

SceneContext::SceneContext(const DrawingModel& model, ShapeSink& sink, double defaultTextHeight,
                           int64_t expansionLimit)
    : model_(model),
      sink_(sink),
      defaultTextHeight_(defaultTextHeight),
      topOutput_(sink.Output()),
      expansionLimit_(expansionLimit) {
  // One flag per block, sized once here, so the reference Expand holds across nested calls stays
  // valid.
  active_.assign(static_cast<size_t>(model.blocks.Count()), 0);
}

bool SceneContext::Resolve(const RecordRef& r, const Frame& frame, Look& c) const {
  // These defaults stand for absent groups: layer "0" and colour 256, by layer. Groups may come in
  // any order and the last of a repeated code counts, so the choices that depend on them wait
  // until after the loop.
  std::string_view layerName = "0", lineType;
  bool hasLineType = false, invisible = false, paperSpace = false;
  double colour = 256.0;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 8:
        layerName = r.Value(i);
        break;
      case 6:
        lineType = r.Value(i);
        hasLineType = true;
        break;
      case 62:
        colour = r.Number(i);
        break;
      case 60:
        invisible = r.Number(i) == 1.0;
        break;
      case 67:
        paperSpace = r.Number(i) == 1.0;
        break;
      case 210:
        c.extrusion.x = r.Number(i);
        break;
      case 220:
        c.extrusion.y = r.Number(i);
        break;
      case 230:
        c.extrusion.z = r.Number(i);
        break;
      default:
        break;
    }
  }
  // In a block, layer "0" gives way to the layer the frame carries. The top frame carries none, so
  // there "0" is looked up like the others.
  c.layer =
      (frame.layer != nullptr && layerName == "0") ? frame.layer : &model_.layers.Find(layerName);
  const int aci = IntOf(colour);
  if (aci == 0) {
    c.pen.aci = frame.block.aci;
  } else if (aci == 256) {
    c.pen.aci = c.layer->aci;
  } else {
    // The sign is dropped and what lies outside 1 to 255 becomes 7: -3 gives 3, 300 gives 7.
    const int a = std::abs(aci);
    c.pen.aci = static_cast<int16_t>(a >= 1 && a <= 255 ? a : 7);
  }
  if (!hasLineType || EqualsNoCase(lineType, "BYLAYER")) {
    // An empty line type stands for a continuous line, here and in the explicit case below.
    c.pen.lineType = c.layer->continuous ? std::string_view() : c.layer->lineType;
  } else if (EqualsNoCase(lineType, "BYBLOCK")) {
    c.pen.lineType = frame.block.lineType;
  } else {
    c.pen.lineType = IsContinuous(lineType) ? std::string_view() : lineType;
  }
  c.frozen = c.layer->frozen;
  // Group 67 counts only at the top level; within a block it hides nothing.
  c.hidden = invisible || (paperSpace && frame.depth == 0);
  c.drawn = c.layer->Visible() && !c.hidden;
  return c.drawn;
}

void SceneContext::Draw(RecordSource& source, const RecordRef& r, const Frame& frame) {
  Look look;
  Resolve(r, frame, look);  // before the name: a number beyond the double range is error 6
  const ReaderEntry* entry = ReaderFor(r.type);
  // A name without a row, such as a VERTEX or SEQEND met on its own, is passed over. A kRead
  // reader runs even when look.drawn is false, so it must test the look itself.
  if (entry == nullptr || (!look.drawn && entry->undrawn == Undrawn::kSkipped)) return;
  entry->read(*this, Entity{r, look, frame, source});
}

void SceneContext::Expand(int block, const Frame& child) {
  // A child frame at depth 16 is still expanded, one at 17 is not.
  if (block < 0 || child.depth > kMaxInsertDepth) return;
  uint8_t& active = active_[static_cast<size_t>(block)];
  if (active) return;  // a block that inserts itself
  active = 1;
  BlockSource source(model_.blocks, model_.blocks.At(block));
  RecordRef r;
  while (source.Next(r)) {
    if (budget_ <= 0) {
      // The record just taken counts as well. If the budget runs out after 4 of 10 plain records,
      // the fifth is in hand and Left() is 5, so 6 are added.
      leftOut_ += 1 + source.Left();
      break;
    }
    // Nested calls spend from the same budget, so it may be gone when Draw returns.
    --budget_;
    Draw(source, r, child);
  }
  // Cleared so that the block can be inserted again beside this one; only nesting within itself is
  // barred.
  active = 0;
}

void ShapeSink::Band(std::span<const Vec2> left, std::span<const Vec2> right, bool, bool,
                     const Pen& pen) {
  const size_t n = std::min(left.size(), right.size());
  for (size_t k = 0; k + 1 < n; ++k) {
    // Out along the left side and back along the right, so the outline does not cross itself.
    // Three sections give two quads; fewer than two give none.
    const Vec2 quad[4] = {left[k], left[k + 1], right[k + 1], right[k]};
    const size_t ends[1] = {4};
    Fill(quad, ends, pen);
  }
}

Scene::Scene(const DrawingModel& model, ShapeSink& sink, double defaultTextHeight,
             int64_t expansionLimit)
    : context_(std::make_unique<SceneContext>(model, sink, defaultTextHeight, expansionLimit)) {}

// Defined here, where SceneContext is complete: the header only declares it, and unique_ptr needs
// the whole type to delete it.
Scene::~Scene() = default;

// True means that a record was taken, not that it drew anything.
bool Scene::DrawNext(RecordSource& source) {
  RecordRef r;
  if (!source.Next(r)) return false;
  context_->DrawTop(source, r);
  return true;
}

// The budget is renewed for each top-level entity, but these counts keep adding up for the life of
// the Scene.
int64_t Scene::LeftOut() const { return context_->LeftOut(); }
int64_t Scene::ShapesLeftOut() const { return context_->ShapesLeftOut(); }
bool Scene::MlinesMet() const { return context_->MlinesMet(); }

int64_t Scene::PatternsCut() const { return context_->PatternsCut(); }

}  // namespace mz
