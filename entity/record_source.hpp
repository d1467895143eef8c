// Where the walk of the entity model takes its records from: a section of the drawing as the
// reader cuts it, or a block held in memory; either gives the record it gave last once more, so
// that a reader looking for its vertices or attributes can leave the next entity in place.
#pragma once
#include <cstdint>

#include "entity/blocks.hpp"
#include "entity/record.hpp"

namespace mz {

// Records one after the other, with one record given back to be read again.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual bool Next(RecordRef& record) = 0;
  virtual void Unread() = 0;  // the record Next gave last comes again
};

// The records of a section, from the reader.
class SectionSource final : public RecordSource {
 public:
  explicit SectionSource(RecordReader& reader) : reader_(reader) {}
  bool Next(RecordRef& record) override;
  void Unread() override { again_ = true; }

 private:
  RecordReader& reader_;
  EntityRecord record_;
  bool again_ = false;
  bool have_ = false;
};

// The records of a held block.
class BlockSource final : public RecordSource {
 public:
  BlockSource(const BlockStore& store, const BlockDefinition& block)
      : store_(store), next_(block.first), end_(block.end) {}
  bool Next(RecordRef& record) override {
    if (next_ >= end_) return false;
    record = store_.Record(next_++);
    return true;
  }
  void Unread() override { --next_; }
  uint32_t Left() const { return end_ - next_; }

 private:
  const BlockStore& store_;
  uint32_t next_, end_;
};

}  // namespace mz
