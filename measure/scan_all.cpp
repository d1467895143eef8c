#include "measure/scan_all.hpp"

#include <cstdint>
#include <optional>

#include "console/helpers.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/reader.hpp"
#include "dxf/scan.hpp"
#include "entity/sections.hpp"
#include "measure/extents_sink.hpp"
#include "platform/input.hpp"

namespace mz {

namespace {

constexpr int kProgressRow = 23;
constexpr int kBytesReadColumn = 38;
constexpr int kFileSizeColumn = 48;
constexpr int kCheckingColour = 18;  // blinking green
constexpr int kFigureColour = 2;     // green

// The bytes read so far, in whole 128-byte blocks, at row 23, column 38; only the cells that
// change are written.
class ProgressFigure {
 public:
  ProgressFigure(Console& console, const DrawingInput& input) : console_(console), input_(input) {}
  void Show() {
    const int32_t bytes = ToInt32(int64_t{input_.Position128()} * 128);
    if (bytes == shown_) return;
    const std::string text = FormatNumberField(bytes, 10, true);
    size_t same = 0;
    if (text.size() == text_.size()) {
      while (same < text.size() && text[same] == text_[same]) ++same;
    }
    console_.MoveCursor(kProgressRow, kBytesReadColumn + static_cast<int>(same));
    console_.WriteText(std::string_view(text).substr(same));
    shown_ = bytes;
    text_ = text;
  }

 private:
  Console& console_;
  const DrawingInput& input_;
  int64_t shown_ = -1;
  std::string text_;
};

}  // namespace

void ScanDrawingExtentsAll(Console& console, std::string_view path, DrawingMeasures& measures,
                           std::string& lastKey, DrawingModel& model) {
  Extents& extents = measures.drawingExtents;
  extents.maxX = extents.maxY = -30000.0;
  extents.minX = extents.minY = 30000.0;
  lastKey.clear();
  model.layers.Clear();
  model.blocks.Clear();

  DrawingInput input(console.dos(), path);
  ShowMessageLine(console, kCheckingColour, "データのチェック中・・・");
  const int32_t fileSize = ToInt32(input.Length());
  console.SetTextColour(kFigureColour);
  console.MoveCursor(kProgressRow, kFileSizeColumn);
  console.WriteText("/" + FormatNumberField(fileSize, 10, true) + " Byte");

  ProgressFigure progress(console, input);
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
  bool entitiesSeen = false, headerScanned = false;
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
      ScanHeader(input, group, measures);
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
      end = go ? EndOf(reader) : SectionEnd::kStopped;
    } else {
      SkipToValue(input, group, "ENDSEC");
    }
    if (end != SectionEnd::kEndSec) break;
  }
  input.Close();
  // The extents are those measured; a drawing with nothing drawn keeps the start values.
  if (!measured.empty) {
    extents = {measured.maxX, measured.maxY, measured.minX, measured.minY};
  }
}

void ScanDrawingExtentsAll(Console& console, std::string_view path, DrawingMeasures& measures,
                           std::string& lastKey) {
  DrawingModel model;
  ScanDrawingExtentsAll(console, path, measures, lastKey, model);
}

}  // namespace mz
