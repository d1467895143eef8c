// The data check's measuring, one group at a time: which entities widen the extents and by
// which groups, the circles' working values, and the figure the progress line shows. It reads
// from the drawing's input or from a piece of it read ahead (dxf/data_check_pieces.hpp).
#pragma once
#include <cstdint>
#include <string_view>

#include "dxf/checked_math.hpp"
#include "dxf/measures.hpp"
#include "dxf/reader.hpp"
#include "dxf/text.hpp"

namespace mz {

// A CIRCLE's centre and radius; a circle without one of its groups takes the value the circle
// before left. A piece measured ahead does not know what came before it: its values count as
// unknown until a circle of its own sets them.
struct CircleValues {
  double centreX = 0.0, centreY = 0.0, radius = 0.0;
  bool knownX = true, knownY = true, knownRadius = true;
};

// Raised when a circle of a piece measured ahead needs a value from before the piece.
struct NeedsEarlierCircle {};

// Where the data check stands between two groups, and what it has measured.
struct DataCheckState {
  // What the last head (the group the check dispatches on) began: nothing to measure, an
  // entity measured by its coordinate groups, or a CIRCLE.
  enum class Mode : uint8_t { kNone, kEntity, kCircle };
  Mode mode = Mode::kNone;
  CircleValues circle;
  Extents extents{-30000.0, -30000.0, 30000.0, 30000.0};
  int64_t shown = -1;  // the position after the last head shown on the progress line (-1: none)
};

// What a group after a head was: one more of the entity's, the next head, or the last group of
// the drawing (the check is over).
enum class DataCheckStep { kMore, kHead, kEnded };

namespace data_check {

enum class Kind { kOther, kMeasured, kCircle };

// The entities measured by their coordinate groups, and CIRCLE by centre and radius.
inline Kind KindOf(std::string_view value) {
  switch (value.size()) {
    case 4:
      if (value == "LINE" || value == "POLY" || value == "TEXT") return Kind::kMeasured;
      break;
    case 5:
      if (value == "POINT" || value == "SOLID" || value == "TRACE") return Kind::kMeasured;
      break;
    case 6:
      if (value == "VERTEX") return Kind::kMeasured;
      if (value == "CIRCLE") return Kind::kCircle;
      break;
    default:
      break;
  }
  return Kind::kOther;
}

// The circle's box into the extents: all four edges checked before any is taken.
inline void ApplyCircle(const CircleValues& c, Extents& extents) {
  if (!c.knownX || !c.knownY || !c.knownRadius) throw NeedsEarlierCircle{};
  const double left = Finite(c.centreX - c.radius);
  const double bottom = Finite(c.centreY - c.radius);
  const double right = Finite(c.centreX + c.radius);
  const double top = Finite(c.centreY + c.radius);
  if (left < extents.minX) extents.minX = left;
  if (bottom < extents.minY) extents.minY = bottom;
  if (right > extents.maxX) extents.maxX = right;
  if (top > extents.maxY) extents.maxY = top;
}

}  // namespace data_check

// The head read last, at the top of the check's loop: false when the input is at its end (the
// check is over, the head not shown); otherwise the head is shown (its end `positionAfter`) and
// its value sets what the groups after it are.
template <class Input>
bool TakeHead(DataCheckState& s, std::string_view value, Input& input, int64_t positionAfter) {
  if (AtEndOfInput(input)) return false;
  s.shown = positionAfter;
  switch (data_check::KindOf(value)) {
    case data_check::Kind::kMeasured:
      s.mode = DataCheckState::Mode::kEntity;
      break;
    case data_check::Kind::kCircle:
      s.mode = DataCheckState::Mode::kCircle;
      break;
    case data_check::Kind::kOther:
      s.mode = DataCheckState::Mode::kNone;
      break;
  }
  return true;
}

// A group read after a head: X (10-19) and Y (20-29) coordinates widen the extents of a
// measured entity, 10, 20 and 40 set a circle's values; code 0 ends the entity (a circle's box
// then taken) and is the next head, as is the group after a head that measures nothing.
template <class Input>
DataCheckStep TakeGroup(DataCheckState& s, GroupCode code, std::string_view value, Input& input) {
  Extents& e = s.extents;
  switch (s.mode) {
    case DataCheckState::Mode::kNone:
      return DataCheckStep::kHead;
    case DataCheckState::Mode::kEntity:
      if (code == 0) return DataCheckStep::kHead;
      if (code >= 10 && code <= 19) {
        const double v = DxfNumber(value);
        if (v > e.maxX) e.maxX = v;
        if (v < e.minX) e.minX = v;
      } else if (code >= 20 && code <= 29) {
        const double v = DxfNumber(value);
        if (v > e.maxY) e.maxY = v;
        if (v < e.minY) e.minY = v;
      }
      return AtEndOfInput(input) ? DataCheckStep::kEnded : DataCheckStep::kMore;
    case DataCheckState::Mode::kCircle: {
      CircleValues& c = s.circle;
      if (code == 0) {
        data_check::ApplyCircle(c, e);
        return DataCheckStep::kHead;
      }
      if (code == 10) {
        c.centreX = DxfNumber(value);
        c.knownX = true;
      } else if (code == 20) {
        c.centreY = DxfNumber(value);
        c.knownY = true;
      } else if (code == 40) {
        c.radius = DxfNumber(value);
        c.knownRadius = true;
      }
      if (!AtEndOfInput(input)) return DataCheckStep::kMore;
      data_check::ApplyCircle(c, e);
      return DataCheckStep::kEnded;
    }
  }
  return DataCheckStep::kMore;
}

}  // namespace mz
