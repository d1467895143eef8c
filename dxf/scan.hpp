// The data check (measures the drawing's entities with progress on the message line, ESC to
// cancel) and the header scan (the declared area and the default text height).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "dxf/data_check_pieces.hpp"
#include "dxf/measures.hpp"
#include "dxf/reader.hpp"

namespace mz {

// Runs the data check over the drawing at path. lastKey receives the key of the last poll;
// ESC means cancelled. Keys typed ahead are taken one per entity, as they come; with none
// waiting the rest of the drawing is measured in pieces (`split`), with the same extents, figure
// and errors, the keys polled between pieces.
void ScanDrawingExtents(Console& console, std::string_view path, DrawingMeasures& measures,
                        std::string& lastKey, const DataCheckSplit& split = {});
// The data check's opening: the drawing opened into `input` and positioned where the measuring
// begins (just after ENTITIES, or after the HEADER section scanned into measures, or at the
// first line when there is neither).
void OpenForDataCheck(Console& console, std::string_view path, DrawingMeasures& measures,
                      std::optional<DrawingInput>& input);

// The data check's progress on the message line: the request and the drawing's size when it
// begins, then at each Show the bytes read so far in whole 128-byte blocks, the cells rewritten
// only where the figure changes (which leaves the screen as a full write would). Error 6 for a
// size beyond 32 bits.
class DataCheckProgress {
 public:
  DataCheckProgress(Console& console, const DrawingInput& input);
  void Show() {
    const int64_t bytes = int64_t{input_.Position128()} * 128;
    if (bytes != shownBytes_) ShowChanged(bytes);
  }
  // The figure of a position of the input (bytes consumed).
  void ShowAt(int64_t position) {
    const int64_t bytes = position / 128 * 128;
    if (bytes != shownBytes_) ShowChanged(bytes);
  }

 private:
  void ShowChanged(int64_t bytes);

  Console& console_;
  const DrawingInput& input_;
  int64_t shownBytes_ = -1;
  char shown_[kNumberFieldCapacity] = {};
  size_t shownSize_ = 0;
};

// The header variables that say how the drawing's texts are stored, as written (empty when
// absent).
struct HeaderCoding {
  std::string version;   // $ACADVER
  std::string codePage;  // $DWGCODEPAGE
};

// Reads the HEADER section from the current position (just after "HEADER") to "ENDSEC" or
// the end of the input; sets headerExtents and defaultTextHeight, and, when given, `coding`
// (the variables are noted as the scan passes them: it reads the same groups either way).
// `group` is the reader's working pair. ENTITIES=ALL (Reading::kAll) tests the first group for
// "ENDSEC" too: an empty section does not run on into the next one.
void ScanHeader(DrawingInput& input, GroupPair& group, DrawingMeasures& measures,
                HeaderCoding* coding = nullptr, Reading reading = Reading::kAsEver);

}  // namespace mz
