// Program-wide results of the data check and the header scan.
#pragma once

namespace mz {

struct Extents {
  double maxX = 0.0, maxY = 0.0, minX = 0.0, minY = 0.0;
};

struct DrawingMeasures {
  Extents drawingExtents;          // DrawingExtents: the rectangle of the measured entities
  Extents headerExtents;           // HeaderExtents: the area the header declares
  double defaultTextHeight = 0.0;  // DefaultTextHeight: $TEXTSIZE of the last header with one
};

}  // namespace mz
