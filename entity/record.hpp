// An entity's groups read into a record (the entity name, then each group's code as an integer
// and its value text), reused from one entity to the next; and the reader that cuts a section
// of the drawing into such records, each from one code-0 group to the next.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/reader.hpp"
#include "dxf/text.hpp"

namespace mz {

// The one place where a group's code line becomes a number: the normalised code of the reader
// as an integer. A code that is no number reads as 0 (it ends an entity, as every reader of the
// program takes it); a number that is not a whole one is kNoCode.
inline constexpr int kNoCode = -1;
int GroupCodeOf(std::string_view code);

// The groups that no drawing code looks at: handles, owner and subclass markers, and extended
// data. They are not kept in records.
inline bool IsIgnoredCode(int code) {
  return code == 5 || code == 100 || code == 102 || code == 105 || (code >= 330 && code <= 369) ||
         code == 999 || code >= 1000;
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
  uint32_t offset = 0;  // of the value in the record's text
  uint32_t size = 0;
};

// A read-only look at one record: its entity name and groups, with the numbers of the values
// worked out beforehand (a held block) or on demand.
struct RecordRef {
  std::string_view type;
  std::span<const RecordGroup> groups;
  const char* text = nullptr;
  const double* numbers = nullptr;  // one per group, or null

  size_t Size() const { return groups.size(); }
  int Code(size_t i) const { return groups[i].code; }
  std::string_view Value(size_t i) const { return {text + groups[i].offset, groups[i].size}; }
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

class EntityRecord {
 public:
  void Clear() {
    groups_.clear();
    text_.clear();
  }
  std::string& type() { return type_; }
  void Add(int code, std::string_view value) {
    groups_.push_back(
        {code, static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(value.size())});
    text_.append(value);
  }
  RecordRef Ref() const { return {type_, groups_, text_.data(), nullptr}; }

 private:
  std::string type_;
  std::vector<RecordGroup> groups_;
  std::string text_;
};

// Reads records from the current position of the input: each begins at a code-0 group (its
// value the entity name) and takes the groups up to the next code-0 group. Groups before the
// first code-0 group form a record without a name; the groups of an object embedded in an
// entity (from group 101 on) are not kept. The reader stops in front of "ENDSEC" and
// "EOF" (that group has then been read, and nothing after it) and at the end of the input.
class RecordReader {
 public:
  explicit RecordReader(DrawingInput& input) : input_(input) {}
  // False when there is no further record in the section.
  bool Next(EntityRecord& record);
  // The name of the code-0 group the reader stopped at ("ENDSEC", "EOF"), empty at the end of
  // the input.
  std::string_view StoppedAt() const { return pending_ ? std::string_view(pendingType_) : ""; }

 private:
  void ReadRest(EntityRecord& record);  // the groups up to the next code-0 group

  DrawingInput& input_;
  GroupView view_;
  std::string pendingType_;
  bool started_ = false;
  bool pending_ = false;
};

}  // namespace mz
