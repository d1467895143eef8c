// The entity renderers: each reads its entity's groups, draws it on the graphics plane in
// paper units and hands its primitives to the printer. On entry `value` holds the entity name;
// on return the value of the group that ended the entity (the next entity's name as a rule).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "dxf/reader.hpp"
#include "printer/printer.hpp"
#include "render/line_types.hpp"
#include "render/plot_transform.hpp"

namespace mz {

// The colour of the layer named last (LayerColour is a function of the name alone): the
// entities of one layer in a row work it out once.
struct LastLayerColour {
  bool known = false;
  std::string name;
  int16_t colour = 0;
};

struct RenderContext {
  DrawingInput& input;
  GroupPair& group;  // the walk's working pair; renderers read into group.code/group.value
  const PlotTransform& transform;
  const LineTypeTable& lineTypes;
  Console& console;
  Printer& printer;
  double defaultTextHeight = 0.0;
  LastLayerColour lastLayer;
};

using EntityRenderer = void (*)(RenderContext& context, std::string& value);

void RenderLine(RenderContext& context, std::string& value);
void RenderPoint(RenderContext& context, std::string& value);
void RenderCircle(RenderContext& context, std::string& value);
void RenderArc(RenderContext& context, std::string& value);
void RenderPolyline(RenderContext& context, std::string& value);
void SkipEntity(RenderContext& context, std::string& value);
void RenderSolid(RenderContext& context, std::string& value);
void RenderTrace(RenderContext& context, std::string& value);
void RenderText(RenderContext& context, std::string& value);

int16_t LayerColour(std::string_view layerName);  // error 6 beyond 32 bits
void LineStyleOf(const LineTypeTable& table, std::string_view name, int16_t& style);

}  // namespace mz
