// What the jobs report beside their files and screens, for a caller that reads them in place of
// the files (mizaro-batch's JSON lines and its dry run); the jobs fill them as they go, and
// nothing of the old program reads them. Standard library only: the Program holds them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mz {

// The header report's values, as the .HED gives them.
struct ReportedHeader {
  struct Variable {
    std::string name;                 // "$EXTMIN", "$ANGBASE", ...
    std::vector<std::string> values;  // the values as read: x and y of a point (empty: not
                                      // given), the one value of the others
  };
  std::vector<Variable> variables;
  std::array<int16_t, 5> scaleDenominators{};  // the reference scales of A0 to A4 (1/N)
  bool complete = false;                       // the report ran to its scales
};

// What the entity correction changed: measured entities with a coordinate outside the area
// (written as 0), circles outside it (written small at 1, 1), texts cut to TEXTLEN.
struct CorrectionTally {
  int64_t entitiesOutside = 0;
  int64_t circlesOutside = 0;
  int64_t textsCut = 0;
};

// How a correction treats the drawing's folder: a seam of mizaro-batch (the menus: kAlways).
enum class Backup : uint8_t {
  kAlways,       // the drawing as it was becomes its .ORG; the corrected drawing goes to OUTPATH
  kInPlaceOnly,  // so only when OUTPATH is the drawing's folder; otherwise the drawing stays as
                 // and where it is, and the corrected drawing is a new file of OUTPATH
};

}  // namespace mz
