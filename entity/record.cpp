/*
 * Cuts the input into records and keeps their bytes alive. Next starts a record from the code-0
 * group left pending by the read before, and ReadRest adds groups until another code-0 group
 * becomes pending in turn. Values stay as views into the input buffer until ReadGroupHeld has the
 * record copy them into its arena, ahead of a refill. Clearing a record drops that storage, so
 * pointers taken from it end there.
 */
#include "entity/record.hpp"

#include <cstring>

namespace mz {

size_t RecordRef::Find(int code, size_t from) const {
  for (size_t i = from; i < groups.size(); ++i) {
    if (groups[i].code == code) return i;
  }
  return groups.size();
}

// When a code repeats, its first group counts. The fallback stands in only for an absent group,
// not for one with an empty value.
double RecordRef::NumberOf(int code, double fallback) const {
  const size_t i = Find(code);
  return i < Size() ? Number(i) : fallback;
}

std::string_view RecordRef::ValueOf(int code) const {
  const size_t i = Find(code);
  return i < Size() ? Value(i) : std::string_view();
}

const char* TextArena::Copy(std::string_view text) {
  bytes_ += text.size();
  // More than 16384 bytes, a quarter of 65536. The limit also bounds the tail left unused when a
  // smaller text does not fit the shared chunk.
  if (text.size() > kChunk / 4) {
    // A large text gets a chunk of its own.
    chunks_.push_back({std::make_unique<char[]>(text.size()), text.size()});
    std::memcpy(chunks_.back().data.get(), text.data(), text.size());
    return chunks_.back().data.get();
  }
  if (chunks_.empty() || chunks_.back().size != kChunk || used_ + text.size() > kChunk) {
    chunks_.push_back({spare_ ? std::move(spare_) : std::make_unique<char[]>(kChunk), kChunk});
    used_ = 0;
  }
  char* at = chunks_.back().data.get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return at;
}

void TextArena::Clear() {
  if (chunks_.empty()) return;
  for (Chunk& c : chunks_) {
    // One chunk at most is kept, so a huge record does not hold on to its memory.
    if (!spare_ && c.size == kChunk) spare_ = std::move(c.data);
  }
  chunks_.clear();
  used_ = 0;
  bytes_ = 0;
}

void EntityRecord::KeepViews() {
  if (type_.data() != typeHeld_.data()) {
    typeHeld_.assign(type_);
    type_ = typeHeld_;
  }
  // Groups before viewsFrom_ are already in the arena, so a second call copies only those added
  // since.
  for (size_t i = viewsFrom_; i < groups_.size(); ++i) {
    groups_[i].data = arena_.Copy(std::string_view(groups_[i].data, groups_[i].size));
  }
  viewsFrom_ = groups_.size();
}

void RecordReader::SetPending(std::string_view type, bool inBuffer) {
  if (inBuffer) {
    pendingType_ = type;
  } else {
    // A name read the slow way is copied, because the next slow read reuses view_.
    pendingHeld_.assign(type);
    pendingType_ = pendingHeld_;
  }
  pendingInBuffer_ = inBuffer;
  pending_ = true;
}

bool RecordReader::ReadGroupHeld(EntityRecord& record) {
  // Anything further reads through the buffer's refill.
  record.KeepViews();
  if (input_.AtEnd()) return false;
  ReadGroupViewHeld(input_, view_, ValueEnds::kAsWritten);
  return true;
}

bool RecordReader::Next(EntityRecord& record) {
  record.Clear();
  int c = 0;
  std::string_view value;
  bool inBuffer = false;
  if (!started_) {
    started_ = true;
    if (!ReadGroup(record, c, value, inBuffer)) return false;
    if (c != 0) {
      // Groups in front of the first entity: a record without a name.
      record.SetType("", false);
      if (!IsIgnoredCode(c)) {
        if (inBuffer) {
          record.AddView(c, value);
        } else {
          record.AddCopy(c, value);
        }
      }
      ReadRest(record);
      return true;
    }
    SetPending(value, inBuffer);
  }
  // At ENDSEC or EOF pending_ stays set, so further calls return false again and StoppedAt can
  // still give the name.
  if (!pending_ || pendingType_ == "ENDSEC" || pendingType_ == "EOF") return false;
  record.SetType(pendingType_, pendingInBuffer_);
  keepsHandles_ = KeepsHandles(pendingType_);
  // Set before ReadRest, since ReadGroup tests it on each value to decide on trimming.
  textRecord_ = pendingType_ == "TEXT" || pendingType_ == "MTEXT" || pendingType_ == "ATTRIB";
  // Cleared before ReadRest, which sets it again at the next code-0 group. If the input ends first
  // it stays false, and the next call returns false.
  pending_ = false;
  ReadRest(record);
  keepsHandles_ = false;
  textRecord_ = false;
  return true;
}

void RecordReader::ReadRest(EntityRecord& record) {
  bool embedded = false;  // after group 101 an embedded object's groups follow, not the entity's
  int c = 0;
  std::string_view value;
  bool inBuffer = false;
  while (ReadGroup(record, c, value, inBuffer)) {
    if (c == 0) {
      SetPending(value, inBuffer);
      return;
    }
    if (c == 101) embedded = true;
    if (embedded || IsIgnoredIn(keepsHandles_, c)) continue;
    if (inBuffer) {
      record.AddView(c, value);
    } else {
      record.AddCopy(c, value);
    }
  }
}

}  // namespace mz
