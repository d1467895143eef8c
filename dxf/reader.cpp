#include "dxf/reader.hpp"

#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "dxf/checked_math.hpp"
#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz {

namespace {

// Numbers at or beyond this magnitude are whole doubles and lie beyond every code a job tests:
// they are held at a fixed place past all of them (their order among themselves is never asked).
constexpr double kFarCode = 0x1p60;
constexpr int64_t kFarTwice = int64_t{1} << 62;

// The usual shape of a code line: ASCII blanks, then one to four digits up to its end. Its
// number, or false for any other shape.
inline bool ShortCode(const char* p, size_t size, GroupCode& code) {
  size_t i = 0;
  while (i < size && p[i] == ' ') ++i;
  const size_t digits = size - i;
  if (digits == 0 || digits > 4) return false;
  int number = 0;
  for (; i < size; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    if (digit > 9) return false;
    number = number * 10 + static_cast<int>(digit);
  }
  code = GroupCode(number);
  return true;
}

// Length of the text of a line of `consumed` bytes ending in LF: without the LF and a CR
// before it.
inline size_t LineLength(const char* line, size_t consumed) {
  const size_t length = consumed - 1;
  return (length > 0 && line[length - 1] == '\r') ? length - 1 : length;
}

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

void NormaliseTrimmed(std::string& code) {
  const std::string_view trimmed = TrimmedView(code);
  const size_t n = trimmed.size();
  const size_t begin = static_cast<size_t>(trimmed.data() - code.data());
  if (n < 3) {
    // Right-align in three places; the storage is reused.
    char field[3] = {' ', ' ', ' '};
    std::memcpy(field + (3 - n), trimmed.data(), n);
    code.assign(field, 3);
  } else if (n > 4) {
    std::memmove(code.data(), code.data() + begin + n - 3, 3);
    code.resize(3);
  } else if (begin > 0 || n != code.size()) {
    std::memmove(code.data(), code.data() + begin, n);
    code.resize(n);
  }
}

// The group the slow way: the code line read into `code`, normalised unless it is the file's
// last line, and its code; then the value line into `value`, trimmed unless it is kept as
// written. `code` and `value` may be one string, which then holds the value.
GroupCode ReadGroupLines(DrawingInput& input, std::string& code, std::string& value,
                         ValueEnds ends = ValueEnds::kTrimmed) {
  input.ReadLine(code);
  if (input.AtEnd()) {
    const GroupCode number = CodeOfLine(code);
    value.clear();
    return number;
  }
  if (!CodeInForm(code)) NormaliseTrimmed(code);
  const GroupCode number = CodeOfLine(code);
  input.ReadLine(value);
  if (ends == ValueEnds::kTrimmed && MayHaveBlankEnds(value)) TrimBlanks(value);
  return number;
}

// A code line in its form other than the usual one (3 or 4 bytes: its LF is byte 3, 4 or 5,
// after a CR), at the start of the `size` bytes at data: its length, the bytes up to its value
// line and its code; false when there is none.
[[gnu::noinline]] bool CodeLineInForm(const char* data, size_t size, size_t& length,
                                      size_t& consumed, GroupCode& code) {
  size_t lf = 0;
  while (lf < size && lf <= 5 && data[lf] != '\n') ++lf;
  if (lf < 3 || lf >= size || lf > 5) return false;
  const std::string_view line(data, LineLength(data, lf + 1));
  if (!CodeInForm(line)) return false;
  if (!ShortCode(line.data(), line.size(), code)) code = CodeOfLine(line);
  length = line.size();
  consumed = lf + 1;
  return true;
}

// The usual group at the start of the `size` bytes at data: both its lines there (the value
// within the line limit) and the code line in its form; the bytes up to the next group in
// `consumed`. False otherwise (the outputs then undefined).
inline bool ViewAt(const char* data, size_t size, GroupCode& code, std::string_view& codeLine,
                   std::string_view& value, size_t& consumed,
                   ValueEnds ends = ValueEnds::kTrimmed) {
  const char* const end = data + size;
  // The code line: as a rule two blanks and a digit or a blank and two digits, and CR LF.
  size_t codeLength = 3, codeBytes = 5;
  const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
  if (size >= 5 && data[0] == ' ' && (data[1] == ' ' || digit(data[1]) <= 9) &&
      digit(data[2]) <= 9 && data[3] == '\r' && data[4] == '\n') {
    code = GroupCode(static_cast<int>((data[1] == ' ' ? 0 : digit(data[1]) * 10) + digit(data[2])));
  } else if (!CodeLineInForm(data, size, codeLength, codeBytes, code)) {
    return false;
  }
  const char* const valueLine = data + codeBytes;
  const char* const valueEnd = FindLineFeed(valueLine, end);
  if (valueEnd == nullptr) return false;
  const char* const next = valueEnd + 1;
  const std::string_view valueText(valueLine, LineLength(valueLine, next - valueLine));
  if (valueText.size() > Dos::kMaxLineBytes) return false;
  codeLine = std::string_view(data, codeLength);
  value = ends == ValueEnds::kTrimmed && MayHaveBlankEnds(valueText) ? TrimmedView(valueText)
                                                                     : valueText;
  consumed = static_cast<size_t>(next - data);
  return true;
}

// ViewGroupInBuffer into its three parts.
inline bool ViewLines(DrawingInput& input, GroupCode& code, std::string_view& codeLine,
                      std::string_view& value, ValueEnds ends = ValueEnds::kTrimmed) {
  const char* data = nullptr;
  size_t size = 0;
  if (!input.Window(data, size)) return false;
  size_t consumed = 0;
  if (!ViewAt(data, size, code, codeLine, value, consumed, ends)) return false;
  input.Consume(consumed);
  return true;
}

}  // namespace

GroupCode GroupCode::OfNumber(double number) {
  if (number >= kFarCode) return GroupCode(kFarTwice, 0);
  if (number <= -kFarCode) return GroupCode(-kFarTwice, 0);
  const double floor = std::floor(number);
  return GroupCode(static_cast<int64_t>(floor) * 2 + (floor != number ? 1 : 0), 0);
}

void GroupCode::RaiseUnreadable() { ThrowOverflow(); }

GroupCode CodeOfLine(std::string_view line) {
  GroupCode code;
  if (ShortCode(line.data(), line.size(), code)) return code;
  double number = 0.0;
  if (!DxfNumberWithin(line, number)) return GroupCode::Unreadable();
  return GroupCode::OfNumber(number);
}

DrawingInput::DrawingInput(Dos& dos, std::string_view path)
    : dos_(dos), handle_(dos.Open(path, OpenMode::kInput)) {}

DrawingInput::~DrawingInput() {
  try {
    // Closed by a failure (while it unwinds, or where it is handled): where the reading stood.
    if (handle_ != 0 && (std::uncaught_exceptions() > 0 || std::current_exception())) {
      dos_.NoteReadStopped(handle_);
    }
    Close();
  } catch (...) {
    // A failing close while unwinding must not end the program; the handle is gone anyway.
  }
}

void DrawingInput::Close() {
  if (handle_ == 0) return;
  const int handle = handle_;
  handle_ = 0;
  dos_.Close(handle);
}

void NormaliseCode(std::string& code) {
  if (!CodeInForm(code)) NormaliseTrimmed(code);
}

bool ViewGroupInBuffer(DrawingInput& input, GroupView& group) {
  return ViewLines(input, group.code, group.codeLine, group.value);
}

bool ViewGroupInBuffer(DrawingInput& input, GroupCode& code, std::string_view& value,
                       ValueEnds ends) {
  std::string_view codeLine;
  return ViewLines(input, code, codeLine, value, ends);
}

[[gnu::noinline]] void ReadGroupViewHeld(DrawingInput& input, GroupView& group, ValueEnds ends) {
  group.code = ReadGroupLines(input, group.heldCodeLine, group.heldValue, ends);
  group.codeLine = group.heldCodeLine;
  group.value = group.heldValue;
}

void ReadGroupView(DrawingInput& input, GroupView& group) {
  if (!ViewGroupInBuffer(input, group)) ReadGroupViewHeld(input, group);
}

void ReadGroupPair(DrawingInput& input, GroupPair& group) {
  std::string_view codeLine, value;
  if (ViewLines(input, group.code, codeLine, value)) {
    group.value.assign(value);
    return;
  }
  // The value's storage holds the code line until the value is read.
  group.code = ReadGroupLines(input, group.value, group.value);
}

GroupCode CodeOfCodeLine(std::string_view line, std::string& held) {
  if (CodeInForm(line)) return CodeOfLine(line);
  held.assign(line);
  NormaliseTrimmed(held);
  return CodeOfLine(held);
}

void GroupSpan::Read(GroupView& group) {
  size_t consumed = 0;
  if (ViewAt(p_, static_cast<size_t>(end_ - p_), group.code, group.codeLine, group.value,
             consumed)) {
    p_ += consumed;
    return;
  }
  ReadSlow(group);
}

[[gnu::noinline]] void GroupSpan::ReadSlow(GroupView& group) {
  const std::string_view code = Line();
  if (AtEnd()) {
    // The file's last line: its code as it stands, no value.
    group.code = CodeOfLine(code);
    group.codeLine = code;
    group.value = {};
    return;
  }
  group.code = CodeOfCodeLine(code, group.heldCodeLine);
  group.codeLine = CodeInForm(code) ? code : std::string_view(group.heldCodeLine);
  const std::string_view value = Line();
  group.value = MayHaveBlankEnds(value) ? TrimmedView(value) : value;
}

std::string_view GroupSpan::Line() {
  if (const char* lf = FindLineFeed(p_, end_)) {
    const std::string_view line(p_, LineLength(p_, static_cast<size_t>(lf + 1 - p_)));
    if (line.size() > Dos::kMaxLineBytes) throw ProgramError{err::kOutOfTextStorage};
    p_ = lf + 1;
    return line;
  }
  if (endKind_ == End::kFailure) std::rethrow_exception(failure_);
  if (endKind_ == End::kMore) throw std::logic_error("GroupSpan: a piece ends inside a group");
  // The last line of the file, without a line end.
  if (p_ == end_) throw ProgramError{err::kInputPastEnd};
  const std::string_view line(p_, static_cast<size_t>(end_ - p_));
  if (line.size() > Dos::kMaxLineBytes) throw ProgramError{err::kOutOfTextStorage};
  p_ = end_;
  return line;
}

void SkipToValue(DrawingInput& input, GroupPair& group, std::string_view keyword) {
  do {
    ReadGroupPair(input, group);
  } while (group.value != keyword && !input.AtEnd());
}

std::string DrawingPath(std::string_view directory, std::string_view name,
                        std::string_view extension) {
  std::string path;
  path.reserve(directory.size() + name.size() + 1 + extension.size());
  path.append(directory).append(name).append(1, '.').append(extension);
  return path;
}

}  // namespace mz
