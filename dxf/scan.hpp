// The data check (measures the drawing's entities with progress on the message line, ESC to
// cancel) and the header scan (the declared area and the default text height).
#pragma once
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "dxf/measures.hpp"
#include "dxf/reader.hpp"

namespace mz {

// Runs the data check over the drawing at path. lastKey receives the key of the last poll;
// ESC means cancelled.
void ScanDrawingExtents(Console& console, std::string_view path, DrawingMeasures& measures,
                        std::string& lastKey);

// The header variables that say how the drawing's texts are stored, as written (empty when
// absent).
struct HeaderCoding {
  std::string version;   // $ACADVER
  std::string codePage;  // $DWGCODEPAGE
};

// Reads the HEADER section from the current position (just after "HEADER") to "ENDSEC" or
// the end of the input; sets headerExtents and defaultTextHeight, and, when given, `coding`
// (the variables are noted as the scan passes them: it reads the same groups either way).
// `group` is the reader's working pair.
void ScanHeader(DrawingInput& input, GroupPair& group, DrawingMeasures& measures,
                HeaderCoding* coding = nullptr);

}  // namespace mz
