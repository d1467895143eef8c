// Whether a file reads as a DXF drawing in text form, judged by its first bytes: mizaro-batch
// reports "not a DXF drawing" for a text, an image, random bytes or an empty file in place of
// running a job on it. The rule: the first lines read as groups, each a code line holding a
// whole number (blanks around it allowed) and a value line, for the first kSniffGroups groups
// (or as many as a shorter file holds, at least one).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace mz {

inline constexpr size_t kSniffBytes = size_t{64} << 10;  // what SniffDrawing needs at most
inline constexpr int kSniffGroups = 8;

struct DrawingSniff {
  bool drawing = false;
  std::string why;  // in English, when it is no drawing: "the file is empty", ...
};

// head: the file's first bytes (up to kSniffBytes; fewer for a shorter file).
DrawingSniff SniffDrawing(std::string_view head);

}  // namespace mz
