// An entity's groups read into a record (the entity name, then each group's code as an integer
// and its value text), reused from one entity to the next; and the reader that cuts a section
// of the drawing into such records, each from one code-0 group to the next. Values stay where
// the input buffer holds them as long as it holds them; the record copies them into its own
// storage before the buffer is refilled.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/reader.hpp"
#include "dxf/text.hpp"

namespace mz {

// A group's code as the records hold it: the reader's code when it is a whole number of less
// than 10^9 in magnitude, else kNoCode. (A code line that is no number reads as 0: it ends an
// entity, as every reader of the program takes it.)
inline constexpr int kNoCode = -1;
inline int GroupCodeOf(GroupCode code) {
  return code.IsWholeBelow(1000000000) ? code.Whole() : kNoCode;
}

// The groups that no drawing code looks at: handles, owner and subclass markers, and extended
// data. They are not kept in records.
inline bool IsIgnoredCode(int code) {
  return code == 5 || code == 100 || code == 102 || code == 105 || (code >= 330 && code <= 369) ||
         code == 999 || code >= 1000;
}

// Handles (pointers to other objects): ignored but in the records that find blocks by them, a
// BLOCK (its owner 330, the block record a MULTILEADER names) and a MULTILEADER (its content
// and arrow head blocks).
inline bool IsHandleCode(int code) { return code >= 330 && code <= 369; }
inline bool KeepsHandles(std::string_view type) { return type == "BLOCK" || type == "MULTILEADER"; }
// Whether a record of that type leaves the group out.
inline bool IsIgnoredIn(bool keepsHandles, int code) {
  return IsIgnoredCode(code) && !(keepsHandles && IsHandleCode(code));
}

// The codes whose values are numbers by the format (coordinates, lengths, angles, integers,
// flags).
inline bool IsNumberCode(int code) {
  return (code >= 10 && code <= 99) || (code >= 110 && code <= 149) ||
         (code >= 210 && code <= 239) || (code >= 280 && code <= 299) ||
         (code >= 370 && code <= 389) || (code >= 400 && code <= 409) ||
         (code >= 420 && code <= 429) || (code >= 440 && code <= 459);
}

struct RecordGroup {
  int32_t code = 0;
  uint32_t size = 0;
  const char* data = nullptr;  // the value
};

// A read-only look at one record: its entity name and groups, with the numbers of the values
// worked out beforehand (a held block) or on demand.
struct RecordRef {
  std::string_view type;
  std::span<const RecordGroup> groups;
  const double* numbers = nullptr;  // one per group (NaN: not a number code), or null

  size_t Size() const { return groups.size(); }
  int Code(size_t i) const { return groups[i].code; }
  std::string_view Value(size_t i) const { return {groups[i].data, groups[i].size}; }
  // DxfNumber of the value (worked out beforehand for the codes of numbers).
  double Number(size_t i) const {
    if (numbers != nullptr && numbers[i] == numbers[i]) return numbers[i];
    return DxfNumber(Value(i));
  }
  // The first group with the code at or after `from`, or Size().
  size_t Find(int code, size_t from = 0) const;
  bool Has(int code) const { return Find(code) < Size(); }
  double NumberOf(int code, double fallback = 0.0) const;
  std::string_view ValueOf(int code) const;  // empty when absent
};

// Texts copied once and kept in place until Clear (chunks that never move).
class TextArena {
 public:
  const char* Copy(std::string_view text);
  void Clear();
  size_t Bytes() const { return bytes_; }

 private:
  static constexpr size_t kChunk = size_t{64} << 10;
  struct Chunk {
    std::unique_ptr<char[]> data;
    size_t size = 0;
  };
  std::vector<Chunk> chunks_;
  std::unique_ptr<char[]> spare_;  // a shared chunk kept by Clear for the next record
  size_t used_ = 0;                // of the last chunk, when it is a shared one
  size_t bytes_ = 0;
};

class EntityRecord {
 public:
  void Clear() {
    groups_.clear();
    arena_.Clear();
    viewsFrom_ = 0;
  }
  // The entity name: in the input buffer (kept where it is, as the values) or copied.
  void SetType(std::string_view type, bool inBuffer) {
    if (inBuffer) {
      type_ = type;
    } else {
      typeHeld_.assign(type);
      type_ = typeHeld_;
    }
  }
  // A value that lies in the input buffer, kept where it is.
  void AddView(int code, std::string_view value) {
    groups_.push_back({code, static_cast<uint32_t>(value.size()), value.data()});
  }
  // A value copied into the record's own storage.
  void AddCopy(int code, std::string_view value) {
    groups_.push_back({code, static_cast<uint32_t>(value.size()), arena_.Copy(value)});
  }
  // Copies the values still in the input buffer, before the buffer changes.
  void KeepViews();
  RecordRef Ref() const { return {type_, groups_, nullptr}; }

 private:
  std::string_view type_;
  std::string typeHeld_;
  std::vector<RecordGroup> groups_;
  TextArena arena_;
  size_t viewsFrom_ = 0;  // groups from here on may view the input buffer
};

// Reads records from the current position of the input: each begins at a code-0 group (its
// value the entity name) and takes the groups up to the next code-0 group. Groups before the
// first code-0 group form a record without a name; the groups of an object embedded in an
// entity (from group 101 on) are not kept. Values are trimmed, but for the texts of a TEXT,
// ATTRIB or MTEXT (groups 1 and 3), which are kept as written: their blanks are characters (an
// MTEXT's text is cut into chunks wherever a blank falls). The reader stops in front of
// "ENDSEC" and "EOF" (that group has then been read, and nothing after it) and at the end of
// the input. A record is valid until the next read from the input.
class RecordReader {
 public:
  explicit RecordReader(DrawingInput& input) : input_(input) {}
  // False when there is no further record in the section.
  bool Next(EntityRecord& record);
  // The name of the code-0 group the reader stopped at ("ENDSEC", "EOF"), empty at the end of
  // the input.
  std::string_view StoppedAt() const { return pending_ ? pendingType_ : std::string_view(); }

 private:
  // The next group, in place where it can be, its code as a number; false at the end of the
  // input. `record`'s views are kept before the buffer is refilled.
  bool ReadGroup(EntityRecord& record, int& code, std::string_view& value, bool& inBuffer) {
    GroupCode number;
    inBuffer = ViewGroupInBuffer(input_, number, value, ValueEnds::kAsWritten);
    if (!inBuffer) {
      if (!ReadGroupHeld(record)) return false;
      number = view_.code;
      value = view_.value;
    }
    code = GroupCodeOf(number);
    if (!(textRecord_ && (code == 1 || code == 3)) && MayHaveBlankEnds(value)) {
      value = TrimmedView(value);
    }
    return true;
  }
  // The group the slow way (the views of `record` kept first); false at the end of the input.
  bool ReadGroupHeld(EntityRecord& record);
  void ReadRest(EntityRecord& record);  // the groups up to the next code-0 group

  void SetPending(std::string_view type, bool inBuffer);

  DrawingInput& input_;
  GroupView view_;
  // The code-0 group read last: the next record's name, in the buffer or held.
  std::string_view pendingType_;
  std::string pendingHeld_;
  bool pendingInBuffer_ = false;
  bool started_ = false;
  bool pending_ = false;
  bool keepsHandles_ = false;  // the record being read keeps its handles (KeepsHandles)
  bool textRecord_ = false;    // the record being read keeps its texts as written
};

}  // namespace mz
