#include "dxf/scan.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/text.hpp"
#include "platform/input.hpp"

namespace mz {
namespace {

constexpr int kProgressRow = 23;
constexpr int kBytesReadColumn = 38;
constexpr int kFileSizeColumn = 48;

enum class EntityKind { kOther, kMeasured, kCircle };

// The entities measured by their coordinate groups, and CIRCLE by centre and radius.
EntityKind KindOf(std::string_view value) {
  switch (value.size()) {
    case 4:
      if (value == "LINE" || value == "POLY" || value == "TEXT") return EntityKind::kMeasured;
      break;
    case 5:
      if (value == "POINT" || value == "SOLID" || value == "TRACE") return EntityKind::kMeasured;
      break;
    case 6:
      if (value == "VERTEX") return EntityKind::kMeasured;
      if (value == "CIRCLE") return EntityKind::kCircle;
      break;
    default:
      break;
  }
  return EntityKind::kOther;
}

// Reads the groups of one measured entity up to the code-0 group that ends it (or the end of
// the input), widening the extents by its X (10-19) and Y (20-29) coordinates.
void MeasureEntity(DrawingInput& input, GroupView& group, Extents& extents) {
  for (;;) {
    ReadGroupView(input, group);
    const GroupCode code = group.code;
    if (code == 0) return;
    if (code >= 10 && code <= 19) {
      const double v = DxfNumber(group.value);
      if (v > extents.maxX) extents.maxX = v;
      if (v < extents.minX) extents.minX = v;
    } else if (code >= 20 && code <= 29) {
      const double v = DxfNumber(group.value);
      if (v > extents.maxY) extents.maxY = v;
      if (v < extents.minY) extents.minY = v;
    }
    if (input.AtEnd()) return;
  }
}

struct CircleValues {
  double centreX = 0.0, centreY = 0.0, radius = 0.0;
};

// Reads the groups of one CIRCLE; the working values keep what an earlier circle left in
// them when a group is missing.
void MeasureCircle(DrawingInput& input, GroupView& group, CircleValues& circle, Extents& extents) {
  for (;;) {
    ReadGroupView(input, group);
    const GroupCode code = group.code;
    if (code == 0) break;
    if (code == 10) {
      circle.centreX = DxfNumber(group.value);
    } else if (code == 20) {
      circle.centreY = DxfNumber(group.value);
    } else if (code == 40) {
      circle.radius = DxfNumber(group.value);
    }
    if (input.AtEnd()) break;
  }
  const double left = Finite(circle.centreX - circle.radius);
  const double bottom = Finite(circle.centreY - circle.radius);
  const double right = Finite(circle.centreX + circle.radius);
  const double top = Finite(circle.centreY + circle.radius);
  if (left < extents.minX) extents.minX = left;
  if (bottom < extents.minY) extents.minY = bottom;
  if (right > extents.maxX) extents.maxX = right;
  if (top > extents.maxY) extents.maxY = top;
}

}  // namespace

void ScanDrawingExtents(Console& console, std::string_view path, DrawingMeasures& measures,
                        std::string& lastKey) {
  Extents& extents = measures.drawingExtents;
  extents.maxX = extents.maxY = -30000.0;
  extents.minX = extents.minY = 30000.0;
  lastKey.clear();

  std::optional<DrawingInput> input;
  input.emplace(console.dos(), path);
  GroupPair group;

  // Positioning: to ENTITIES, or through the HEADER section, or to the end.
  ReadGroupPair(*input, group);
  for (;;) {
    if (group.value == "ENTITIES" || input->AtEnd()) break;
    if (group.value == "HEADER") {
      ScanHeader(*input, group, measures);
      break;
    }
    ReadGroupPair(*input, group);
  }
  if (input->AtEnd()) {
    // Nothing to position on: measure from the first line.
    input.reset();
    input.emplace(console.dos(), path);
  }

  DataCheckProgress progress(console, *input);
  CircleValues circle;
  GroupView view;
  ReadGroupView(*input, view);
  while (!input->AtEnd()) {
    progress.Show();
    switch (KindOf(view.value)) {
      case EntityKind::kMeasured:
        MeasureEntity(*input, view, extents);
        break;
      case EntityKind::kCircle:
        MeasureCircle(*input, view, circle, extents);
        break;
      case EntityKind::kOther:
        ReadGroupView(*input, view);
        break;
    }
    lastKey = console.ReadKey();
    if (lastKey == key::kEsc) break;
  }
  input->Close();
}

DataCheckProgress::DataCheckProgress(Console& console, const DrawingInput& input)
    : console_(console), input_(input) {
  ShowMessageLine(console, colour::kWorking, "データのチェック中・・・");
  const int32_t fileSize = ToInt32(input.Length());
  console.SetTextColour(colour::kGreen);
  console.MoveCursor(kProgressRow, kFileSizeColumn);
  console.WriteText('/' + FormatNumberField(fileSize, 10, true) + " Byte");
}

void DataCheckProgress::ShowChanged(int64_t bytes) {
  char text[kNumberFieldCapacity];
  const size_t size = WriteNumberField(ToInt32(bytes), 10, true, text);
  size_t same = 0;
  if (size == shownSize_) {
    while (same < size && text[same] == shown_[same]) ++same;
  }
  console_.MoveCursor(kProgressRow, kBytesReadColumn + static_cast<int>(same));
  console_.WriteText(std::string_view(text + same, size - same));
  shownBytes_ = bytes;
  std::memcpy(shown_, text, size);
  shownSize_ = size;
}

void ScanHeader(DrawingInput& input, GroupPair& group, DrawingMeasures& measures,
                HeaderCoding* coding, Reading reading) {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  bool found = false;
  std::string* noted = nullptr;  // the variable whose value is the pair at hand
  ReadGroupPair(input, group);
  const bool empty = reading == Reading::kAll && group.value == "ENDSEC";
  while (!empty) {
    const std::string& v = group.value;
    if (noted != nullptr) {
      *noted = v;
      noted = nullptr;
    } else if (coding != nullptr && (v == "$ACADVER" || v == "$DWGCODEPAGE")) {
      noted = v == "$ACADVER" ? &coding->version : &coding->codePage;
    }
    if (v == "$EXTMIN" || v == "$LIMMIN") {
      found = true;
      ReadGroupPair(input, group);
      const GroupCode code = group.code;
      if (code == 10) {
        const double x = DxfNumber(group.value);
        if (x < minX) {
          minX = x;
          ReadGroupPair(input, group);
          minY = DxfNumber(group.value);
        }
      } else if (code == 20) {
        const double y = DxfNumber(group.value);
        if (y < minY) {
          minY = y;
          ReadGroupPair(input, group);
          minX = DxfNumber(group.value);
        }
      }
    } else if (v == "$EXTMAX" || v == "$LIMMAX") {
      found = true;
      ReadGroupPair(input, group);
      const GroupCode code = group.code;
      if (code == 10) {
        const double x = DxfNumber(group.value);
        if (x > maxX) {
          maxX = x;
          ReadGroupPair(input, group);
          maxY = DxfNumber(group.value);
        }
      } else if (code == 20) {
        const double y = DxfNumber(group.value);
        if (y > maxY) {
          maxY = y;
          ReadGroupPair(input, group);
          maxX = DxfNumber(group.value);
        }
      }
    } else if (v == "$TEXTSIZE") {
      ReadGroupPair(input, group);
      if (group.code == 40) measures.defaultTextHeight = DxfNumber(group.value);
    } else if (v == "$ANGBASE" || v == "$ANGDIR" || v == "$DIMTXT") {
      // Read like $TEXTSIZE; nothing here uses them.
      ReadGroupPair(input, group);
    }
    ReadGroupPair(input, group);
    if (group.value == "ENDSEC" || input.AtEnd()) break;
  }
  Extents& header = measures.headerExtents;
  if (found) {
    header.maxX = maxX, header.maxY = maxY, header.minX = minX, header.minY = minY;
  } else {
    header = Extents{};
  }
}

}  // namespace mz
