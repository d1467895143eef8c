/*
 * Opens a drawing, finds where measuring begins, and measures its entities while a byte count is
 * shown and the keyboard polled. ScanDrawingExtents drives the check: OpenForDataCheck positions
 * the input, calling ScanHeader when a HEADER section comes first, then the groups go through
 * TakeHead and TakeGroup, or MeasurePieces, into one DataCheckState. That state is copied into the
 * caller's measures at the end, on success and on failure alike. DataCheckProgress refers to the
 * same open input, which must outlive it.
 */
#include "dxf/scan.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/data_check.hpp"
#include "dxf/text.hpp"
#include "platform/input.hpp"

namespace mz {
namespace {

// Columns 38 to 47 hold the running figure; a text longer than ten bytes would run into the '/'
// written at 48.
constexpr int kProgressRow = 23;
constexpr int kBytesReadColumn = 38;
constexpr int kFileSizeColumn = 48;

}  // namespace

void OpenForDataCheck(Console& console, std::string_view path, DrawingMeasures& measures,
                      std::optional<DrawingInput>& input) {
  input.emplace(console.dos(), path);
  GroupPair group;
  // Positioning: to ENTITIES, or through the HEADER section, or to the end.
  ReadGroupPair(*input, group);
  // The end is tested before each further read, since a read with nothing left raises error 62.
  for (;;) {
    if (group.value == "ENTITIES" || input->AtEnd()) break;
    if (group.value == "HEADER") {
      ScanHeader(*input, group, measures);
      break;
    }
    ReadGroupPair(*input, group);
  }
  // AtEnd decides here, not how the loop ended: an ENTITIES or ENDSEC that is the last group also
  // leads to a fresh start. Header values already scanned stay in measures.
  if (input->AtEnd()) {
    // Nothing to position on: measure from the first line.
    input.reset();
    input.emplace(console.dos(), path);
  }
}

void ScanDrawingExtents(Console& console, std::string_view path, DrawingMeasures& measures,
                        std::string& lastKey, const DataCheckSplit& split) {
  Extents& extents = measures.drawingExtents;
  // These reversed limits are what the caller finds if the opening or the progress line fails,
  // because state.extents is copied only after them.
  extents.maxX = extents.maxY = -30000.0;
  extents.minX = extents.minY = 30000.0;
  lastKey.clear();
  std::optional<DrawingInput> input;
  OpenForDataCheck(console, path, measures, input);

  DataCheckProgress progress(console, *input);
  DataCheckState state;
  try {
    GroupView view;
    ReadGroupView(*input, view);
    bool over = !TakeHead(state, view.value, *input, input->Position());
    while (!over) {
      progress.ShowAt(state.shown);
      if (!console.KeyWaiting()) {
        // Nothing typed ahead: the rest in pieces, the keys polled between them.
        const bool whole = MeasurePieces(
            *input, state, split, [&](int64_t shown) { progress.ShowAt(shown); },
            [&] {
              lastKey = console.ReadKey();
              return lastKey != key::kEsc;
            });
        // Polled again only on true, so an ESC that stopped the pieces is not overwritten in
        // lastKey.
        if (whole) lastKey = console.ReadKey();
        break;
      }
      // One entity, then one key.
      DataCheckStep step;
      do {
        ReadGroupView(*input, view);
        step = TakeGroup(state, view.code, view.value, *input);
      } while (step == DataCheckStep::kMore);
      lastKey = console.ReadKey();
      if (lastKey == key::kEsc) break;
      // The group that ended this entity is still in view and serves as the head of the next, so
      // nothing is read in between. After kEnded, TakeHead is not called.
      over =
          step == DataCheckStep::kEnded || !TakeHead(state, view.value, *input, input->Position());
    }
  } catch (...) {
    // What was measured up to the failure stays, and the figure of the last entity begun.
    extents = state.extents;
    if (state.shown >= 0) progress.ShowAt(state.shown);
    throw;
  }
  extents = state.extents;
  // Closed here so that a failing close reaches the caller; the destructor would swallow it.
  input->Close();
}

DataCheckProgress::DataCheckProgress(Console& console, const DrawingInput& input)
    : console_(console), input_(input) {
  ShowMessageLine(console, colour::kWorking, "データのチェック中・・・");
  const int32_t fileSize = ToInt32(input.Length());
  // ShowChanged sets no colour itself and relies on this one.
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
  // Writing starts at the first differing cell: texts of equal size that first differ at index 7
  // put the cursor at 38 + 7 = 45. A change of size rewrites the whole figure.
  console_.MoveCursor(kProgressRow, kBytesReadColumn + static_cast<int>(same));
  console_.WriteText(std::string_view(text + same, size - same));
  shownBytes_ = bytes;
  std::memcpy(shown_, text, size);
  shownSize_ = size;
}

void ScanHeader(DrawingInput& input, GroupPair& group, DrawingMeasures& measures,
                HeaderCoding* coding, Reading reading) {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  // Set by the variable's presence alone, so limits that are all 0 still count as declared.
  bool found = false;
  std::string* noted = nullptr;  // the variable whose value is the pair at hand
  ReadGroupPair(input, group);
  const bool empty = reading == Reading::kAll && group.value == "ENDSEC";
  while (!empty) {
    // A reference, so the reads below change it; by then the branch has been chosen.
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
      // The first coordinate decides for the pair: $EXTMIN -3,-8 is taken, and a later $LIMMIN
      // -1,-2 is not, as -1 is not below -3. Its second group is then passed over by the read at
      // the loop's end.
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
    // The input's last pair ends the scan unexamined, so a noted variable waiting for it is not
    // filled.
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
