#include "entity/record.hpp"

#include <cmath>

namespace mz {

int GroupCodeOf(std::string_view code) {
  // The normalised form: blanks, then one to four digits.
  size_t i = 0;
  const size_t n = code.size();
  while (i < n && code[i] == ' ') ++i;
  if (i < n && n - i <= 4) {
    int number = 0;
    size_t j = i;
    for (; j < n; ++j) {
      const unsigned digit = static_cast<unsigned char>(code[j]) - unsigned{'0'};
      if (digit > 9) break;
      number = number * 10 + static_cast<int>(digit);
    }
    if (j == n) return number;
  }
  const double v = DxfNumber(code);
  if (v != std::floor(v) || !(std::fabs(v) < 1e9)) return kNoCode;
  return static_cast<int>(v);
}

size_t RecordRef::Find(int code, size_t from) const {
  for (size_t i = from; i < groups.size(); ++i) {
    if (groups[i].code == code) return i;
  }
  return groups.size();
}

double RecordRef::NumberOf(int code, double fallback) const {
  const size_t i = Find(code);
  return i < Size() ? Number(i) : fallback;
}

std::string_view RecordRef::ValueOf(int code) const {
  const size_t i = Find(code);
  return i < Size() ? Value(i) : std::string_view();
}

bool RecordReader::Next(EntityRecord& record) {
  record.Clear();
  if (!started_) {
    started_ = true;
    if (input_.AtEnd()) return false;
    ReadGroupView(input_, view_);
    const int code = GroupCodeOf(view_.code);
    if (code != 0) {
      // Groups in front of the first entity: a record without a name.
      record.type().clear();
      if (!IsIgnoredCode(code)) record.Add(code, view_.value);
      ReadRest(record);
      return true;
    }
    pendingType_.assign(view_.value);
    pending_ = true;
  }
  if (!pending_ || pendingType_ == "ENDSEC" || pendingType_ == "EOF") return false;
  record.type().swap(pendingType_);
  pending_ = false;
  ReadRest(record);
  return true;
}

void RecordReader::ReadRest(EntityRecord& record) {
  bool embedded = false;  // after group 101 an embedded object's groups follow, not the entity's
  while (!input_.AtEnd()) {
    ReadGroupView(input_, view_);
    const int code = GroupCodeOf(view_.code);
    if (code == 0) {
      pendingType_.assign(view_.value);
      pending_ = true;
      return;
    }
    if (code == 101) embedded = true;
    if (!embedded && !IsIgnoredCode(code)) record.Add(code, view_.value);
  }
}

}  // namespace mz
