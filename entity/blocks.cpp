/*
 * Keeps the entities of block definitions as copies in flat arrays that refer to each other by
 * index. A block is a range of records_, a record is a range of groups_, and numbers_ runs
 * parallel to groups_, so one offset serves both. Begin opens a block, each Add extends the newest
 * one, and End makes later entities pass unheeded. The lookups give a block's index, whose range
 * is then read back through Record.
 */
#include "entity/blocks.hpp"

#include <limits>

#include "entity/tables.hpp"
#include "platform/errors.hpp"

namespace mz {

namespace {

// Fills the slot of a group that holds no number, so that numbers_ keeps step with groups_.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

void BlockStore::Clear() {
  bytes_ = 0;
  open_ = false;
  blocks_.clear();
  records_.clear();
  groups_.clear();
  numbers_.clear();
  text_.Clear();
  index_.clear();
  handles_.clear();
}

// Runs before anything is stored, so a throw leaves the lists as they were; the total stays raised
// until Clear.
void BlockStore::Charge(size_t bytes) {
  bytes_ += bytes;
  if (bytes_ > limit_) throw ProgramError{err::kOutOfMemory};
}

void BlockStore::Begin(const RecordRef& block) {
  BlockDefinition def;
  def.name = block.ValueOf(2);
  def.base = {block.NumberOf(10), block.NumberOf(20)};
  def.flags = static_cast<int>(block.NumberOf(70));
  def.first = def.end = static_cast<uint32_t>(records_.size());
  const std::string_view handle = block.ValueOf(330);
  Charge(sizeof(BlockDefinition) + def.name.size() * 2 + handle.size() * 2 + 64);
  std::string key = UpperAscii(def.name);
  // A later block of the same name is still stored and can be reached by handle or index.
  if (index_.count(key) == 0) index_.emplace(std::move(key), static_cast<int>(blocks_.size()));
  if (!handle.empty()) handles_.emplace(UpperAscii(handle), static_cast<int>(blocks_.size()));
  blocks_.push_back(std::move(def));
  open_ = true;
}

void BlockStore::Add(const RecordRef& entity) {
  if (!open_) return;
  size_t bytes = sizeof(StoredRecord) + entity.type.size();
  for (size_t i = 0; i < entity.Size(); ++i) {
    bytes += sizeof(RecordGroup) + sizeof(double) + entity.groups[i].size;
  }
  Charge(bytes);
  StoredRecord r;
  r.type = text_.Copy(entity.type);
  r.typeSize = static_cast<uint32_t>(entity.type.size());
  r.firstGroup = static_cast<uint32_t>(groups_.size());
  for (size_t i = 0; i < entity.Size(); ++i) {
    const std::string_view value = entity.Value(i);
    groups_.push_back({entity.Code(i), static_cast<uint32_t>(value.size()), text_.Copy(value)});
    numbers_.push_back(IsNumberCode(entity.Code(i)) ? entity.Number(i) : kNotANumber);
  }
  r.endGroup = static_cast<uint32_t>(groups_.size());
  records_.push_back(r);
  blocks_.back().end = static_cast<uint32_t>(records_.size());
}

void BlockStore::End() { open_ = false; }

int BlockStore::Find(std::string_view name) const {
  const auto it = index_.find(UpperAscii(name));
  return it == index_.end() ? -1 : it->second;
}

int BlockStore::FindByHandle(std::string_view handle) const {
  const auto it = handles_.find(UpperAscii(handle));
  return it == handles_.end() ? -1 : it->second;
}

// The result points into groups_ and numbers_, so a later Add, which may move them, or Clear ends
// its validity.
RecordRef BlockStore::Record(uint32_t index) const {
  const StoredRecord& r = records_[index];
  return {std::string_view(r.type, r.typeSize),
          std::span<const RecordGroup>(groups_.data() + r.firstGroup, r.endGroup - r.firstGroup),
          numbers_.data() + r.firstGroup};
}

}  // namespace mz
