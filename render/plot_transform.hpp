// The plot transform of the hard copy: drawing units to paper units.
#pragma once

namespace mz {

struct PlotTransform {
  double scale = 0.0;                   // drawing units per paper unit
  double offsetX = 0.0, offsetY = 0.0;  // paper units
};

}  // namespace mz
