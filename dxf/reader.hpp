// The drawing opened for input, read group by group (a code line and a value line), with the
// code normalised to its 3-character form and the value trimmed.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dxf/text.hpp"
#include "platform/dos.hpp"

namespace mz {

struct GroupPair {
  std::string code;   // "  0", " 10", "1000"; the untrimmed last line at the end of the file
  std::string value;  // trimmed value line
};

// The first LF in [p, end), or nullptr, as memchr finds it; quicker on the short lines of a
// drawing.
inline const char* FindLineFeed(const char* p, const char* end) {
  // A word at a time while eight bytes are left (the lowest byte of `found` that is set marks
  // the first LF; bytes above it may be set falsely), then byte by byte.
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  for (; end - p >= 8; p += 8) {
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    word ^= kOnes * '\n';
    if (const uint64_t found = (word - kOnes) & ~word & kHighs) {
      return p + std::countr_zero(found) / 8;
    }
  }
  for (; p < end; ++p) {
    if (*p == '\n') return p;
  }
  return nullptr;
}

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
  // One raw line in place: a view into the input buffer when the whole line is there,
  // otherwise read into `held` as ReadLine does. Valid until the next read.
  std::string_view ReadLineView(std::string& held) {
    const char* data = nullptr;
    size_t size = 0;
    if (dos_.Window(handle_, data, size)) {
      if (const char* lf = FindLineFeed(data, data + size)) {
        const size_t consumed = static_cast<size_t>(lf - data) + 1;
        const size_t length = LineLength(data, consumed);
        if (length <= Dos::kMaxLineBytes) {
          dos_.Consume(handle_, consumed);
          return std::string_view(data, length);
        }
      }
    }
    ReadLine(held);
    return held;
  }
  // The unread bytes already in the input buffer, and handing some of them out (Dos::Window).
  bool Window(const char*& data, size_t& size) const { return dos_.Window(handle_, data, size); }
  void Consume(size_t bytes) { dos_.Consume(handle_, bytes); }
  // Length of the text of a line of `consumed` bytes ending in LF: without the LF and a CR
  // before it.
  static size_t LineLength(const char* line, size_t consumed) {
    const size_t length = consumed - 1;
    return (length > 0 && line[length - 1] == '\r') ? length - 1 : length;
  }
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
// A group read in place: the normalised code and the trimmed value as ReadGroupPair gives
// them, valid until the next read from the input. `held` holds them when they could not be
// viewed in the input buffer (a group across the buffer's end, a code to normalise, the end of
// the file).
struct GroupView {
  std::string_view code;
  std::string_view value;
  GroupPair held;
};

// True when the code line is already in its normalised form: three or four bytes with nothing
// to trim, or a code right-aligned in three places with ASCII blanks (the usual "  0", " 10").
inline bool CodeInForm(std::string_view code) {
  const size_t size = code.size();
  if (size != 3 && size != 4) return false;
  const auto first = static_cast<unsigned char>(code[0]);
  const auto last = static_cast<unsigned char>(code[size - 1]);
  if (last == ' ' || last == kWideBlankTrail) return false;
  if (first != ' ' && first != kWideBlankLead) return true;
  return size == 3 && first == ' ' && (code[1] == ' ' || (code[1] >= '0' && code[1] <= '9'));
}

// The usual group viewed where it lies in the input buffer: both its lines there (the value
// within the line limit) and the code in its form. False otherwise, with nothing read (code and
// value are then left undefined).
inline bool ViewGroupInBuffer(DrawingInput& input, std::string_view& code,
                              std::string_view& value) {
  const char* data = nullptr;
  size_t size = 0;
  if (!input.Window(data, size)) return false;
  const char* const end = data + size;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const char* valueLine = nullptr;
  if (size >= 5 && data[0] == ' ' && (data[1] == ' ' || isDigit(data[1])) && isDigit(data[2]) &&
      data[3] == '\r' && data[4] == '\n') {
    // The usual code line, "  0" or " 10" and CR LF, is in its form.
    code = std::string_view(data, 3);
    valueLine = data + 5;
  } else {
    const char* const codeEnd = FindLineFeed(data, end);
    if (codeEnd == nullptr) return false;
    const std::string_view codeLine(data, DrawingInput::LineLength(data, codeEnd + 1 - data));
    if (!CodeInForm(codeLine)) return false;
    code = codeLine;
    valueLine = codeEnd + 1;
  }
  const char* const valueEnd = FindLineFeed(valueLine, end);
  if (valueEnd == nullptr) return false;
  const char* const next = valueEnd + 1;
  const std::string_view valueText(valueLine,
                                   DrawingInput::LineLength(valueLine, next - valueLine));
  if (valueText.size() > Dos::kMaxLineBytes) return false;
  value = MayHaveBlankEnds(valueText) ? TrimmedView(valueText) : valueText;
  input.Consume(static_cast<size_t>(next - data));
  return true;
}

// Reads the next group as ReadGroupPair does (same groups, same end, same errors), in place
// where it can.
void ReadGroupViewHeld(DrawingInput& input, GroupView& group);  // the slow way, through `held`
inline void ReadGroupView(DrawingInput& input, GroupView& group) {
  if (!ViewGroupInBuffer(input, group.code, group.value)) ReadGroupViewHeld(input, group);
}

// Reads groups until one whose value is keyword, or the end of the input.
void SkipToValue(DrawingInput& input, GroupPair& group, std::string_view keyword);

// Normalises a code line in place: trimmed; fewer than 3 bytes padded with blanks in front;
// more than 4 bytes keep their last 3.
void NormaliseCode(std::string& code);

// directory + name + "." + extension, with no separator added.
std::string DrawingPath(std::string_view directory, std::string_view name,
                        std::string_view extension);

}  // namespace mz
