// The drawing opened for input, read group by group (a code line and a value line): the code
// read once into the number the jobs test, its line normalised to its 3-character form, and the
// value trimmed.
#pragma once
#include <compare>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/dos.hpp"

namespace mz {

// A group's code as the jobs test it: DxfNumber of its code line, compared with whole numbers.
// Nearly every code is a whole number of up to four digits; one that is not (" 1.5", "1E-9",
// "9E99") keeps its place between the whole numbers, so every test against a whole number
// (==, <, <=, >, >=, and so every inclusive range) answers as it does on the double. A code line
// whose number does not fit a double (only the file's last line can be one, as it stands) raises
// error 6 where it is first tested, as DxfNumber of it does.
class GroupCode {
 public:
  constexpr GroupCode() = default;
  constexpr explicit GroupCode(int whole) : twice_(int64_t{whole} * 2) {}
  // The code of DxfNumber's value (a finite double).
  static GroupCode OfNumber(double number);
  // The code of a line whose number does not fit a double.
  static constexpr GroupCode Unreadable() { return GroupCode(kUnreadable, 0); }

  bool IsWhole() const { return (Twice() & 1) == 0; }
  // A whole code of less than bound in magnitude (bound > 0).
  bool IsWholeBelow(int bound) const {
    const int64_t twice = Twice();
    return (twice & 1) == 0 && twice > int64_t{-2} * bound && twice < int64_t{2} * bound;
  }
  // The whole number: only for a whole code within -2^31..2^31-1 (test it first).
  int Whole() const { return static_cast<int>(Twice() / 2); }

  friend bool operator==(GroupCode code, int n) { return code.Twice() == int64_t{n} * 2; }
  friend std::strong_ordering operator<=>(GroupCode code, int n) {
    return code.Twice() <=> int64_t{n} * 2;
  }
  // The same code (for tests; no error for an unreadable one).
  friend constexpr bool operator==(GroupCode a, GroupCode b) = default;
  // Twice the floor of the number, plus one when it is not whole (what the comparisons use).
  constexpr int64_t OrderKey() const { return twice_; }

 private:
  static constexpr int64_t kUnreadable = INT64_MIN;
  constexpr GroupCode(int64_t twice, int) : twice_(twice) {}
  int64_t Twice() const {
    if (twice_ == kUnreadable) [[unlikely]]
      RaiseUnreadable();
    return twice_;
  }
  [[noreturn]] static void RaiseUnreadable();

  int64_t twice_ = 0;
};

// The one place a code line becomes its code: DxfNumber of the line as it stands (a line that
// is no number reads as 0), blanks and up to four digits (the usual shape) read a short way.
GroupCode CodeOfLine(std::string_view line);

struct GroupPair {
  GroupCode code;     // of the normalised code line; of the line as read at the end of the file
  std::string value;  // trimmed value line
};

class DrawingInput {
 public:
  DrawingInput(Dos& dos, std::string_view path);  // opens for input; errors of the open
  // Closes when still open; closed so by a failure, it notes where the reading stood
  // (Dos::NoteReadStopped).
  ~DrawingInput();
  DrawingInput(const DrawingInput&) = delete;
  DrawingInput& operator=(const DrawingInput&) = delete;

  void Close();
  bool AtEnd() const { return handle_ == 0 || dos_.AtEnd(handle_); }
  // One raw line (used by the entity correction, which reads lines itself). Error 62 at end.
  void ReadLine(std::string& line) { dos_.ReadLine(handle_, line); }
  // One raw line in place: a view into the input buffer when the whole line is there,
  // otherwise read into `held` as ReadLine does. Valid until the next read.
  std::string_view ReadLineView(std::string& held) { return dos_.ReadLineView(handle_, held); }
  // The unread bytes already in the input buffer, and handing some of them out (Dos::Window).
  bool Window(const char*& data, size_t& size) const { return dos_.Window(handle_, data, size); }
  void Consume(size_t bytes) { dos_.Consume(handle_, bytes); }
  // The next bytes as they are (Dos::ReadBytes): how many, 0 at the end.
  size_t ReadBytes(char* to, size_t size) { return dos_.ReadBytes(handle_, to, size); }
  int64_t Length() const { return dos_.Length(handle_); }
  int64_t Position() const { return dos_.Position(handle_); }
  int32_t Position128() const { return dos_.Position128(handle_); }

 private:
  Dos& dos_;
  int handle_ = 0;
};

// Reads the next group. At the end of the file after the code line: the code is that of the
// line as read and the value is empty. A read when nothing is left: error 62.
void ReadGroupPair(DrawingInput& input, GroupPair& group);
inline bool AtEndOfInput(const DrawingInput& input) { return input.AtEnd(); }

// A group read in place: its code, its normalised code line and its trimmed value as
// ReadGroupPair gives them, the lines valid until the next read from the input. The held texts
// hold them when they could not be viewed in the input buffer (a group across the buffer's end,
// a code line to normalise, the end of the file).
struct GroupView {
  GroupCode code;
  std::string_view codeLine;  // "  0", " 10", "1000"; the untrimmed last line at the end
  std::string_view value;
  std::string heldCodeLine, heldValue;
};

// How a value line is handed over: trimmed, as every reading of the program takes it, or as
// written (the line without its line end), for a reader that trims only some values itself.
enum class ValueEnds : uint8_t { kTrimmed, kAsWritten };

// Reads the next group as ReadGroupPair does (same groups, same end, same errors), in place
// where it can: ViewGroupInBuffer, else ReadGroupViewHeld.
void ReadGroupView(DrawingInput& input, GroupView& group);
// The usual group viewed where it lies in the input buffer: both its lines there (the value
// within the line limit) and the code line in its form. False otherwise, with nothing read (the
// view's fields are then left undefined).
bool ViewGroupInBuffer(DrawingInput& input, GroupView& group);
// The same for a reader that keeps no code line.
bool ViewGroupInBuffer(DrawingInput& input, GroupCode& code, std::string_view& value,
                       ValueEnds ends = ValueEnds::kTrimmed);
// The next group the slow way, into the held texts (the input buffer may be refilled).
void ReadGroupViewHeld(DrawingInput& input, GroupView& group, ValueEnds ends = ValueEnds::kTrimmed);

// Groups read from bytes in memory that begin with a group's code line (a piece of the drawing
// read ahead): the same groups, codes, values and errors as ReadGroupView reading the same bytes
// from the file, up to where the bytes end. What follows them is told by `End`.
class GroupSpan {
 public:
  enum class End {
    kMore,     // more groups: the bytes end between two groups
    kStream,   // the end of the file
    kFailure,  // the reading failed there: `failure` is raised where bytes beyond are needed
  };
  GroupSpan(const char* data, size_t size, End end, std::exception_ptr failure = nullptr)
      : begin_(data), p_(data), end_(data + size), endKind_(end), failure_(std::move(failure)) {}

  size_t Offset() const { return static_cast<size_t>(p_ - begin_); }
  bool Exhausted() const { return p_ == end_; }
  // DrawingInput::AtEnd after the bytes read so far (at the end of a kFailure span: the
  // failure).
  bool AtEnd() const {
    if (p_ != end_) return false;
    if (endKind_ == End::kFailure) std::rethrow_exception(failure_);
    return endKind_ == End::kStream;
  }
  // The next group, as ReadGroupView (the views valid while the bytes are).
  void Read(GroupView& group);

 private:
  void ReadSlow(GroupView& group);
  std::string_view Line();  // the next line, as DrawingInput::ReadLine reads it

  const char* begin_;
  const char* p_;
  const char* end_;
  End endKind_;
  std::exception_ptr failure_;
};
inline void ReadGroupView(GroupSpan& span, GroupView& group) { span.Read(group); }
inline bool AtEndOfInput(const GroupSpan& span) { return span.AtEnd(); }

// The code of a code line that has its value line after it, as the reader gives it (the line
// normalised first; `held` holds it then).
GroupCode CodeOfCodeLine(std::string_view line, std::string& held);

// Reads groups until one whose value is keyword, or the end of the input.
void SkipToValue(DrawingInput& input, GroupPair& group, std::string_view keyword);

// Which reading a job takes: the program's own, byte for byte, or that of ENTITIES=ALL, which
// reads today's drawings whole where the program's own stops or runs on (a section that ends at
// once, a table entry without the groups it looks for).
enum class Reading : uint8_t { kAsEver, kAll };

// Normalises a code line in place: trimmed; fewer than 3 bytes padded with blanks in front;
// more than 4 bytes keep their last 3.
void NormaliseCode(std::string& code);

// directory + name + "." + extension, with no separator added.
std::string DrawingPath(std::string_view directory, std::string_view name,
                        std::string_view extension);

}  // namespace mz
