// The printer byte streams that the hard-copy tests expect: the commands of
// tests/data/hardcopy/all_entities.dxf (scale 2, offsets 0), between the job starts and ends of
// tests/support/printer_bytes.hpp.
#pragma once
#include <cmath>
#include <string>

#include "printer/printer.hpp"
#include "tests/support/printer_bytes.hpp"

namespace mz::test {

inline std::string LipsLine(double x1, double y1, double x2, double y2) {
  return kLipsLine + Lips(x1) + Lips(y1) + Lips(x2 - x1) + Lips(y2 - y1) + kLipsCommandEnd;
}

inline const std::string kAllEntitiesNec =
    "PU0,0;PD;PA35000,27500;"                  // LINE
    "PU10000,10000;PD;CI1000;"                 // CIRCLE
    "PU21000,10000;PD;AA20000,10000,90;"       // ARC 0 to 90
    "PU0,0;PD;PA1000,0;PU1000,0;PD;PA0,1000;"  // TRACE
    "PU0,1000;PD;PA1000,1000;PU0,0;PD;PA1000,1000;"
    "PU500,500;PD;PA500,599;PU500,599;PD;PA700,599;"  // TEXT, default height 200
    "PU700,599;PD;PA700,500;PU500,500;PD;PA700,500;"
    "PU5000,0;PD;PA6000,1000;";  // POLYLINE (SOLID and POINT send nothing)

inline std::string AllEntitiesLips() {
  // The text box as the printer forms it: 100 high, two characters, rotation 0.
  const double x3 = std::cos(kQuarterTurn) * 100 + 500, y3 = std::sin(kQuarterTurn) * 100 + 500;
  const double x5 = 100.0 * 2 + x3;
  return LipsLine(0, 0, 35000, 27500) +                                            // LINE
         kLipsCircle + Lips(10000) + Lips(10000) + Lips(1000) + kLipsCommandEnd +  // CIRCLE
         std::string(kLipsArc) + Lips(20000) + Lips(10000) + Lips(1000) + Lips(0) + Lips(90) +
         kLipsCommandEnd +  // ARC
         LipsLine(0, 0, 1000, 0) + LipsLine(1000, 0, 0, 1000) + LipsLine(0, 1000, 1000, 1000) +
         LipsLine(0, 0, 1000, 1000) +  // TRACE
         LipsLine(500, 500, x3, y3) + LipsLine(x3, y3, x5, y3) + LipsLine(x5, y3, 700, 500) +
         LipsLine(500, 500, 700, 500) +  // TEXT
         LipsLine(5000, 0, 6000, 1000);  // POLYLINE
}

}  // namespace mz::test
