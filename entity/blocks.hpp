// The BLOCKS section held once in memory: each block's name, block record handle, base point and
// entity records, the records' numbers worked out once, so that every INSERT of a block reads
// them from memory.
// Bounded: more than kBlockMemoryLimit bytes held is error 7 (out of memory).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entity/geometry.hpp"
#include "entity/record.hpp"

namespace mz {

inline constexpr size_t kBlockMemoryLimit = size_t{64} << 20;

struct BlockDefinition {
  std::string name;
  Vec2 base;           // groups 10, 20 of the BLOCK entity
  int flags = 0;       // group 70
  uint32_t first = 0;  // its records: first to end - 1
  uint32_t end = 0;
};

class BlockStore {
 public:
  explicit BlockStore(size_t limitBytes = kBlockMemoryLimit) : limit_(limitBytes) {}
  void Clear();
  // A BLOCK entity opens a block; the entities up to ENDBLK are its records. Entities outside a
  // block are not kept. Error 7 when the store would hold more than its limit.
  void Begin(const RecordRef& block);
  void Add(const RecordRef& entity);
  void End();

  // The block of that name (compared without regard to ASCII case; the first of a name counts),
  // or -1.
  int Find(std::string_view name) const;
  // The block whose block record has that handle (the BLOCK's group 330, hexadecimal digits
  // without regard to case), or -1.
  int FindByHandle(std::string_view handle) const;
  const BlockDefinition& At(int index) const { return blocks_[static_cast<size_t>(index)]; }
  int Count() const { return static_cast<int>(blocks_.size()); }
  RecordRef Record(uint32_t index) const;
  size_t BytesHeld() const { return bytes_; }

 private:
  struct StoredRecord {
    const char* type = nullptr;
    uint32_t typeSize = 0;
    uint32_t firstGroup = 0, endGroup = 0;
  };
  void Charge(size_t bytes);

  size_t limit_;
  size_t bytes_ = 0;
  bool open_ = false;
  std::vector<BlockDefinition> blocks_;
  std::vector<StoredRecord> records_;
  std::vector<RecordGroup> groups_;
  std::vector<double> numbers_;
  TextArena text_;
  std::unordered_map<std::string, int> index_;    // upper-case names
  std::unordered_map<std::string, int> handles_;  // upper-case handles
};

}  // namespace mz
