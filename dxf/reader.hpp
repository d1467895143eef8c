// The drawing opened for input, read group by group (a code line and a value line), with the
// code normalised to its 3-character form and the value trimmed.
#pragma once
#include <string>
#include <string_view>

#include "platform/dos.hpp"

namespace mz {

struct GroupPair {
  std::string code;   // "  0", " 10", "1000"; the untrimmed last line at the end of the file
  std::string value;  // trimmed value line
};

class DrawingInput {
 public:
  DrawingInput(Dos& dos, std::string_view path);  // opens for input; errors of the open
  ~DrawingInput();                                // closes when still open
  DrawingInput(const DrawingInput&) = delete;
  DrawingInput& operator=(const DrawingInput&) = delete;

  void Close();
  bool AtEnd() const { return handle_ == 0 || dos_.AtEnd(handle_); }
  // One raw line (used by the entity correction, which reads lines itself). Error 62 at end.
  void ReadLine(std::string& line) { dos_.ReadLine(handle_, line); }
  int64_t Length() const { return dos_.Length(handle_); }
  int32_t Position128() const { return dos_.Position128(handle_); }

 private:
  Dos& dos_;
  int handle_ = 0;
};

// Reads the next group. At the end of the file after the code line: the code stays as read
// and the value is empty. A read when nothing is left: error 62.
void ReadGroupPair(DrawingInput& input, GroupPair& group);
inline bool AtEndOfInput(const DrawingInput& input) { return input.AtEnd(); }
// Reads groups until one whose value is keyword, or the end of the input.
void SkipToValue(DrawingInput& input, GroupPair& group, std::string_view keyword);

// Normalises a code line in place: trimmed; fewer than 3 bytes padded with blanks in front;
// more than 4 bytes keep their last 3.
void NormaliseCode(std::string& code);

// directory + name + "." + extension, with no separator added.
std::string DrawingPath(std::string_view directory, std::string_view name,
                        std::string_view extension);

}  // namespace mz
