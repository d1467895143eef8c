/*
 * Turns one MULTILEADER record into output in two passes. The first walks the flat list of groups
 * once, tracking how deep in the nested context data it is, and collects everything into a
 * MultiLeader whose leaders, lines and vertices refer to each other by index ranges. The second
 * draws from that: content first, then the leaders. Values given in the context data win over the
 * entity's own groups, so the fallbacks are settled while drawing, when both are known. Drawing
 * the leaders reuses the scene's shared work buffers, which are overwritten for each line.
 */
#include "entity/mleader_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "entity/polyline_readers.hpp"
#include "entity/solid_readers.hpp"

namespace mz {

namespace {

// A colour as MULTILEADERs store it: the kind in the top byte (0xC0 BYLAYER, 0xC1 BYBLOCK,
// 0xC3 a colour number in the low byte, 0xC2 a true colour), as a signed 32-bit number.
struct RawColour {
  bool given = false;
  int64_t value = 0;
};

// A colour that was not given, or one of a kind not handled here, leaves the entity's own pen. For
// example -1023410171 wraps to 0xC3000005: kind 0xC3, number 5, so the pen takes colour 5.
Pen PenOf(const Look& look, RawColour colour) {
  Pen pen = look.pen;
  if (!colour.given) return pen;
  const uint32_t v = static_cast<uint32_t>(colour.value);
  const uint32_t kind = v >> 24, number = v & 0xFFu;
  if (kind == 0xC0) pen.aci = look.layer->aci;
  if (kind == 0xC3 && number >= 1 && number <= 255) pen.aci = static_cast<int16_t>(number);
  return pen;
}

RawColour RawOf(double v) {
  // The bound admits both the signed and the unsigned form of a 32-bit value. Written as a
  // negation it also turns away NaN, and it must come before the cast, which is undefined for a
  // double that int64_t can't hold.
  if (!(std::fabs(v) < 4294967296.0)) return {};
  return {true, static_cast<int64_t>(v)};
}

// A half-open range into MultiLeader::vertices. Indices stay valid while that vector grows;
// pointers would not.
struct LeaderLine {
  size_t first = 0, end = 0;  // its vertices
  RawColour colour;
};

struct Leader {
  Vec2 last;  // the last leader point, where the landing starts
  Vec2 dogleg{1.0, 0.0};
  double doglegLength = -1.0;  // below 0: the MULTILEADER's
  bool horizontal = true;      // 271: attached at the text's side (0), not above or below
  size_t firstLine = 0, endLine = 0;
};

// The string views own nothing, so this must be used up while the record's text is still in place.
// Sizes below 0 and colours with `given` false mean the group was absent, which the drawing code
// relies on to pick a fallback.
struct MultiLeader {
  // The context data.
  double scale = 1.0;
  double arrowSize = -1.0;  // 140, scaled; below 0: 42 times the scale
  bool hasText = false;
  std::string_view text;
  Vec2 textAt, textDirection;
  double textHeight = 0.0, textWidth = 0.0, lineSpacing = 1.0, textRotation = 0.0;
  int attachment = 1;
  RawColour textColour;
  bool hasBlock = false;
  std::string_view blockHandle;
  Vec2 blockAt, blockScale{1.0, 1.0};
  double blockRotation = 0.0;  // radians
  RawColour blockColour;
  std::vector<Leader> leaders;
  std::vector<LeaderLine> lines;
  std::vector<Vertex> vertices;
  // The entity's own groups.
  int leaderType = 1;  // 0 none, 1 straight, 2 a curve
  RawColour lineColour;
  bool dogleg = true;
  double doglegLength = 0.0, unscaledArrowSize = 4.0;
  std::string_view arrowHandle, contentBlockHandle;
  std::vector<std::string_view> lineArrows;  // 345 by the index of 94 before it
  RawColour contentTextColour, contentBlockColour;
};

// The nesting level of the group being read. It is needed because the same code means different
// things by level: 41 is the text height in the context data but the landing length among the
// entity's own groups, and 10 is a leader's last point or a line's vertex.
enum class Level { kEntity, kContext, kLeader, kLine };

void ReadContext(MultiLeader& ml, int code, const RecordRef& r, size_t i) {
  switch (code) {
    case 40:
      ml.scale = r.Number(i);
      break;
    case 140:
      ml.arrowSize = r.Number(i);
      break;
    case 290:
      ml.hasText = r.Number(i) != 0.0;
      break;
    case 304:
      ml.text = r.Value(i);
      break;
    case 12:
      ml.textAt.x = r.Number(i);
      break;
    case 22:
      ml.textAt.y = r.Number(i);
      break;
    case 13:
      ml.textDirection.x = r.Number(i);
      break;
    case 23:
      ml.textDirection.y = r.Number(i);
      break;
    case 41:
      ml.textHeight = r.Number(i);
      break;
    case 42:
      ml.textRotation = r.Number(i);
      break;
    case 43:
      ml.textWidth = r.Number(i);
      break;
    case 45:
      ml.lineSpacing = r.Number(i);
      break;
    case 90:
      ml.textColour = RawOf(r.Number(i));
      break;
    case 171:
      ml.attachment = IntOf(r.Number(i));
      break;
    case 296:
      ml.hasBlock = r.Number(i) != 0.0;
      break;
    case 341:
      ml.blockHandle = r.Value(i);
      break;
    case 15:
      ml.blockAt.x = r.Number(i);
      break;
    case 25:
      ml.blockAt.y = r.Number(i);
      break;
    case 16:
      ml.blockScale.x = r.Number(i);
      break;
    case 26:
      ml.blockScale.y = r.Number(i);
      break;
    case 46:
      ml.blockRotation = r.Number(i);
      break;
    case 93:
      ml.blockColour = RawOf(r.Number(i));
      break;
    default:
      break;
  }
}

void ReadEntityGroup(MultiLeader& ml, int code, const RecordRef& r, size_t i) {
  switch (code) {
    case 170:
      ml.leaderType = IntOf(r.Number(i));
      break;
    case 91:
      ml.lineColour = RawOf(r.Number(i));
      break;
    case 291:
      ml.dogleg = r.Number(i) != 0.0;
      break;
    case 41:
      ml.doglegLength = r.Number(i);
      break;
    case 42:
      ml.unscaledArrowSize = r.Number(i);
      break;
    case 92:
      ml.contentTextColour = RawOf(r.Number(i));
      break;
    case 93:
      ml.contentBlockColour = RawOf(r.Number(i));
      break;
    case 342:
      ml.arrowHandle = r.Value(i);
      break;
    case 344:
      ml.contentBlockHandle = r.Value(i);
      break;
    case 94: {
      const int index = IntOf(r.Number(i));
      // The index comes from the record, so it is bounded before it sizes the vector. The 345 must
      // follow directly. An index of 2 on an empty list grows it to 3 entries, and the empty 0 and
      // 1 later fall back to the general arrow handle.
      if (index >= 0 && index < 4096 && i + 1 < r.Size() && r.Code(i + 1) == 345) {
        if (ml.lineArrows.size() <= static_cast<size_t>(index)) ml.lineArrows.resize(index + 1);
        ml.lineArrows[static_cast<size_t>(index)] = r.Value(i + 1);
      }
      break;
    }
    default:
      break;
  }
}

// A small state machine: an opening group moves one level in, a closing one moves one level out,
// and neither is passed on as data. A leader or line is appended on opening, so back() is valid
// throughout its level.
MultiLeader ReadGroups(const RecordRef& r) {
  MultiLeader ml;
  Level level = Level::kEntity;
  for (size_t i = 0; i < r.Size(); ++i) {
    const int code = r.Code(i);
    switch (level) {
      case Level::kEntity:
        if (code == 300) {
          level = Level::kContext;
        } else {
          ReadEntityGroup(ml, code, r, i);
        }
        break;
      case Level::kContext:
        if (code == 301) {
          level = Level::kEntity;
        } else if (code == 302 && r.Value(i) == "LEADER{") {
          level = Level::kLeader;
          ml.leaders.push_back({});
          // Both ends start at the current line count, so a leader without lines keeps an empty
          // range.
          ml.leaders.back().firstLine = ml.leaders.back().endLine = ml.lines.size();
        } else {
          ReadContext(ml, code, r, i);
        }
        break;
      case Level::kLeader: {
        Leader& leader = ml.leaders.back();
        if (code == 303) {
          level = Level::kContext;
        } else if (code == 304 && r.Value(i) == "LEADER_LINE{") {
          level = Level::kLine;
          ml.lines.push_back({ml.vertices.size(), ml.vertices.size(), {}});
          leader.endLine = ml.lines.size();
        } else if (code == 10) {
          leader.last.x = r.Number(i);
        } else if (code == 20) {
          leader.last.y = r.Number(i);
        } else if (code == 11) {
          leader.dogleg.x = r.Number(i);
        } else if (code == 21) {
          leader.dogleg.y = r.Number(i);
        } else if (code == 40) {
          leader.doglegLength = r.Number(i);
        } else if (code == 271) {
          leader.horizontal = r.Number(i) == 0.0;
        }
        break;
      }
      case Level::kLine: {
        LeaderLine& line = ml.lines.back();
        if (code == 305) {
          level = Level::kLeader;
        } else if (code == 10) {
          // The x starts a new vertex with y at 0, and the 20 that follows fills it in.
          ml.vertices.push_back({{r.Number(i), 0.0}, 0.0});
          line.end = ml.vertices.size();
        } else if (code == 20 && line.end > line.first) {
          ml.vertices.back().p.y = r.Number(i);
        } else if (code == 92) {
          line.colour = RawOf(r.Number(i));
        }
        break;
      }
    }
  }
  return ml;
}

// A zero vector stays zero instead of dividing by zero; DrawLeaders tests for that result before
// it draws an arrow.
Vec2 Unit(Vec2 v) {
  const double l = Length(v);
  return l > 0.0 ? v * (1.0 / l) : Vec2{};
}

// The block at `at` with the map after the MULTILEADER's frame; BYBLOCK is `pen`.
void ExpandBlock(SceneContext& scene, const Entity& entity, int block, const Affine& place,
                 const Pen& pen) {
  const BlockDefinition& def = scene.Model().blocks.At(block);
  Frame child;
  // The rightmost map applies first: the block's base point moves to the origin, then the block is
  // placed, then the MULTILEADER's frame is applied.
  child.toWorld =
      entity.frame.toWorld.After(place).After(Affine::Translation(-def.base.x, -def.base.y));
  child.block = pen;
  child.layer = entity.look.layer;
  child.depth = entity.frame.depth + 1;
  scene.Expand(block, child);
}

// An arrow head at the tip pointing away from `along` (a unit vector): the block the handle
// names, scaled by the size and turned so that its x-axis points out of the tip, or the closed
// filled triangle a size long and a third of it wide.
void DrawArrow(SceneContext& scene, const Entity& entity, Vec2 tip, Vec2 along, double size,
               std::string_view handle, const Pen& pen) {
  // An empty handle skips the lookup, and a handle that finds no block gives a negative index;
  // both end at the filled triangle.
  const int block = handle.empty() ? -1 : scene.Model().blocks.FindByHandle(handle);
  if (block >= 0) {
    // `along` runs from the tip into the line, so its negation gives the angle: for a line leaving
    // the tip along +x the block is turned by half a turn.
    const Affine place = Affine::Translation(tip.x, tip.y)
                             .After(Affine::Rotation(std::atan2(-along.y, -along.x)))
                             .After(Affine::Scaling(size, size));
    ExpandBlock(scene, entity, block, place, pen);
    return;
  }
  DrawFilledArrow(scene, scene.ToOutput(entity.frame), tip, along, size, pen);
}

void DrawLeaders(SceneContext& scene, const Entity& entity, const MultiLeader& ml) {
  if (ml.leaderType != 1 && ml.leaderType != 2) return;
  const Affine m = scene.ToOutput(entity.frame);
  // Group 140 is already scaled, while the entity's own size is not: 4 at a scale of 2.5 gives 10.
  const double arrowSize = ml.arrowSize >= 0.0 ? ml.arrowSize : ml.unscaledArrowSize * ml.scale;
  // A shared buffer, refilled for each line. It is read again after the line is drawn, to aim the
  // arrow, so the drawing calls in between must leave it alone.
  std::vector<Vertex>& chain = scene.Work().vertices;
  for (const Leader& leader : ml.leaders) {
    for (size_t l = leader.firstLine; l < leader.endLine; ++l) {
      const LeaderLine& line = ml.lines[l];
      chain.assign(ml.vertices.begin() + static_cast<std::ptrdiff_t>(line.first),
                   ml.vertices.begin() + static_cast<std::ptrdiff_t>(line.end));
      // Skips a point equal to the last one, so that an appended point adds no zero-length
      // segment, which would leave a curve without an end direction.
      const auto add = [&](Vec2 p) {
        if (chain.empty() || chain.back().p.x != p.x || chain.back().p.y != p.y) {
          chain.push_back({p, 0.0});
        }
      };
      add(leader.last);
      const double doglegLength =
          leader.doglegLength >= 0.0 ? leader.doglegLength : ml.doglegLength;
      // The landing is added to straight leaders attached at the text's side. With the last point
      // at (10, 5), a direction of (2, 0) and a length of 3, it ends at (13, 5).
      if (ml.leaderType == 1 && ml.dogleg && leader.horizontal && doglegLength > 0.0) {
        add(leader.last + Unit(leader.dogleg) * doglegLength);
      }
      if (chain.size() < 2) continue;
      // The line's own colour comes first, then the MULTILEADER's; if neither is given, PenOf
      // keeps the entity's pen.
      const Pen pen = PenOf(entity.look, line.colour.given ? line.colour : ml.lineColour);
      if (ml.leaderType == 1) {
        DrawChain(scene, chain, false, m, pen);
      } else {
        std::vector<Vec2>& fit = scene.Work().chain;
        fit.clear();
        // The points are mapped before flattening, so the sink's tolerance applies to output
        // coordinates. The end directions, taken from the first and last segments, use the linear
        // part alone, since a translation must not shift a direction.
        for (const Vertex& v : chain) fit.push_back(m.Apply(v.p));
        const Vec2 start = m.ApplyLinear(chain[1].p - chain[0].p);
        const Vec2 end = m.ApplyLinear(chain.back().p - chain[chain.size() - 2].p);
        std::vector<Vec2>& points = scene.Work().points;
        FlattenFitPoints(fit, start, end, scene.Sink().Tolerance(), points);
        scene.Sink().Curve(points, pen);
      }
      const Vec2 along = Unit(chain[1].p - chain[0].p);
      // No arrow without a positive size, nor when the first two vertices coincide and give no
      // direction.
      if (!(arrowSize > 0.0) || (along.x == 0.0 && along.y == 0.0)) continue;
      // Counted from the leader's first line, not over all lines: the first line of each leader
      // looks up entry 0.
      const size_t index = l - leader.firstLine;
      const std::string_view handle = index < ml.lineArrows.size() && !ml.lineArrows[index].empty()
                                          ? ml.lineArrows[index]
                                          : ml.arrowHandle;
      DrawArrow(scene, entity, chain[0].p, along, arrowSize, handle, pen);
    }
  }
}

void DrawContent(SceneContext& scene, const Entity& entity, const MultiLeader& ml) {
  if (ml.hasText && !ml.text.empty()) {
    TextRecord t;
    t.kind = TextKind::kMText;
    t.coding = scene.Model().coding;
    t.pen = PenOf(entity.look, ml.textColour.given ? ml.textColour : ml.contentTextColour);
    t.text = ml.text;
    t.insert = ml.textAt;
    t.height = ml.textHeight;
    t.boxWidth = ml.textWidth;
    t.lineSpacing = ml.lineSpacing;
    t.attachment = ml.attachment;
    t.direction = ml.textDirection;
    // A nonzero direction vector wins over the rotation angle. Both are in radians at this point
    // and TextRecord gets degrees: a direction of (0, 1) gives 90.
    t.rotation = ml.textDirection.x != 0.0 || ml.textDirection.y != 0.0
                     ? std::atan2(ml.textDirection.y, ml.textDirection.x) / kRadiansPerDegree
                     : ml.textRotation / kRadiansPerDegree;
    scene.Sink().Text(t, scene.ToOutput(entity.frame));
  }
  if (ml.hasBlock) {
    const std::string_view handle =
        !ml.blockHandle.empty() ? ml.blockHandle : ml.contentBlockHandle;
    const int block = scene.Model().blocks.FindByHandle(handle);
    // Returning here skips nothing else, because the block is the last thing drawn; a step added
    // after it would be missed.
    if (block < 0) return;
    // Scaled first, then turned, then moved, so the scale factors act along the block's own axes.
    const Affine place = Affine::Translation(ml.blockAt.x, ml.blockAt.y)
                             .After(Affine::Rotation(ml.blockRotation))
                             .After(Affine::Scaling(ml.blockScale.x, ml.blockScale.y));
    const RawColour colour = ml.blockColour.given ? ml.blockColour : ml.contentBlockColour;
    ExpandBlock(scene, entity, block, place, PenOf(entity.look, colour));
  }
}

}  // namespace

void ReadMultiLeader(SceneContext& scene, const Entity& entity) {
  const MultiLeader ml = ReadGroups(entity.record);
  // Tested on the magnitude, so a negative scale still draws. It drops content and leaders alike,
  // even where sizes are given already scaled.
  if (std::fabs(ml.scale) < 1e-9) return;  // scaled down to nothing
  DrawContent(scene, entity, ml);
  DrawLeaders(scene, entity, ml);
}

}  // namespace mz
