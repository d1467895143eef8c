// What the renderers share: reading one group into the walk's pair, the group loop (code-0
// test before the action, end-of-input test after it) and the transform into paper units.
#pragma once
#include <string>
#include <string_view>

#include "dxf/checked_math.hpp"
#include "dxf/reader.hpp"
#include "dxf/text.hpp"
#include "render/render.hpp"

namespace mz {

// Hands a group read in place over to the walk's pair and `value` (as a rule the same object as
// context.group.value), as reading it into the pair with ReadGroupPair would have left them.
inline void KeepGroup(RenderContext& context, std::string& value, const GroupView& view) {
  context.group.code = view.code;
  value.assign(view.value);
  if (&value != &context.group.value) context.group.value.assign(view.value);
}

// The group loop: reads groups until one with code 0 (left in value) or the end of the input;
// act(code, value) runs for every other group, before the end-of-input test. The groups are
// read in place and act gets a view of the value; the walk's pair and `value` receive the last
// group read when the loop ends (or the group act was given when act throws).
template <typename Action>
void GroupLoop(RenderContext& context, std::string& value, Action&& act) {
  GroupView view;
  for (;;) {
    ReadGroupView(context.input, view);
    const GroupCode code = view.code;
    if (code == 0) break;
    try {
      act(code, view.value);
    } catch (...) {
      KeepGroup(context, value, view);
      throw;
    }
    if (AtEndOfInput(context.input)) break;
  }
  KeepGroup(context, value, view);
}

// Drawing units to paper units: the division first, then the offset.
inline double PaperX(const PlotTransform& t, std::string_view value) {
  return Finite(Quotient(DxfNumber(value), t.scale) + t.offsetX);
}
inline double PaperY(const PlotTransform& t, std::string_view value) {
  return Finite(Quotient(DxfNumber(value), t.scale) + t.offsetY);
}
inline double PaperLength(const PlotTransform& t, std::string_view value) {
  return Quotient(DxfNumber(value), t.scale);
}

// LayerColour of a layer name, through the context's last layer.
inline int16_t LayerColourOf(RenderContext& context, std::string_view layerName) {
  LastLayerColour& last = context.lastLayer;
  if (last.known && last.name == layerName) return last.colour;
  const int16_t colour = LayerColour(layerName);
  last.known = true;
  last.name.assign(layerName);
  last.colour = colour;
  return colour;
}

// The groups that give most entities their look: the line type (6) and the colour of the
// layer (8).
struct EntityLook {
  std::string lineType;
  int16_t colour = 0;
};

// Takes group 6 or 8 into look; false for any other code.
inline bool TakeLookGroup(RenderContext& context, EntityLook& look, GroupCode code,
                          std::string_view value) {
  if (code == 6) {
    look.lineType = value;
  } else if (code == 8) {
    look.colour = LayerColourOf(context, value);
  } else {
    return false;
  }
  return true;
}

// Takes the x (group xCode) or the y (group xCode + 10) of a point, in paper units; false for
// any other code.
inline bool TakePointGroup(const PlotTransform& t, GroupCode code, int xCode,
                           std::string_view value, double& x, double& y) {
  if (code == xCode) {
    x = PaperX(t, value);
  } else if (code == xCode + 10) {
    y = PaperY(t, value);
  } else {
    return false;
  }
  return true;
}

}  // namespace mz
