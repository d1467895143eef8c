#include "measure/scan_all.hpp"

#include <cstdint>
#include <optional>

#include "console/helpers.hpp"
#include "dxf/reader.hpp"
#include "dxf/scan.hpp"
#include "entity/sections.hpp"
#include "measure/extents_sink.hpp"
#include "platform/input.hpp"

namespace mz {

bool ScanDrawingExtentsAll(Console& console, std::string_view path, DrawingMeasures& measures,
                           std::string& lastKey, DrawingModel& model) {
  Extents& extents = measures.drawingExtents;
  extents.maxX = extents.maxY = -30000.0;
  extents.minX = extents.minY = 30000.0;
  lastKey.clear();
  model.layers.Clear();
  model.blocks.Clear();
  model.mlineStyles.Clear();
  model.coding = TextCoding::kShiftJis;

  DrawingInput input(console.dos(), path);
  DataCheckProgress progress(console, input);
  const auto poll = [&]() {
    progress.Show();
    lastKey = console.ReadKey();
    return lastKey != key::kEsc;
  };
  const RecordHook hook = poll;

  // Sections by their names. The header is scanned as the data check scans it; the tables and
  // blocks count only before the entities (an INSERT draws what was known when it was met).
  GroupPair group;
  Bounds measured;
  bool entitiesSeen = false, headerScanned = false, mlinesMet = false;
  while (!input.AtEnd()) {
    ReadGroupPair(input, group);
    if (!poll()) break;
    if (group.value == "EOF") break;
    if (group.value != "SECTION" || input.AtEnd()) continue;
    ReadGroupPair(input, group);
    const std::string name = group.value;
    SectionEnd end = SectionEnd::kEndSec;
    if (name == "HEADER" && !headerScanned && !entitiesSeen) {
      headerScanned = true;
      HeaderCoding coding;
      ScanHeader(input, group, measures, &coding, Reading::kAll);
      model.coding = TextCodingOf(coding.version, coding.codePage);
    } else if (name == "TABLES" && !entitiesSeen) {
      end = ReadLayerSection(input, model.layers, hook);
    } else if (name == "BLOCKS" && !entitiesSeen) {
      end = ReadBlockSection(input, model.blocks, hook);
    } else if (name == "ENTITIES") {
      entitiesSeen = true;
      RecordReader reader(input);
      SectionSource source(reader);
      ExtentsSink sink(measured, measures.defaultTextHeight);
      Scene scene(model, sink, measures.defaultTextHeight);
      bool go = true;
      while (go && scene.DrawNext(source)) go = poll();
      mlinesMet = mlinesMet || scene.MlinesMet();
      end = go ? EndOf(reader) : SectionEnd::kStopped;
    } else if (name == "OBJECTS" && mlinesMet) {
      // The styles of the MLINEs drawn, for the drawing run (they stand after the entities).
      end = ReadObjectSection(input, model.mlineStyles, hook);
    } else {
      SkipToValue(input, group, "ENDSEC");
    }
    if (end != SectionEnd::kEndSec) break;
  }
  input.Close();
  // The extents are those measured; a drawing with nothing drawn keeps the start values.
  if (measured.empty) return false;
  extents = {measured.maxX, measured.maxY, measured.minX, measured.minY};
  return true;
}

bool ScanDrawingExtentsAll(Console& console, std::string_view path, DrawingMeasures& measures,
                           std::string& lastKey) {
  DrawingModel model;
  return ScanDrawingExtentsAll(console, path, measures, lastKey, model);
}

}  // namespace mz
