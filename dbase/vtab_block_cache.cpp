/*
 * Serves single records from blocks of neighbouring ones, going to the file only when no held
 * block starts at the wanted record's block boundary.
 */
#include "dbase/vtab_block_cache.h"

#include <algorithm>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

constexpr size_t kCacheBlockBytes = 64 * 1024;
constexpr size_t kCacheBlocks = 16;

}  // namespace

BlockCache::Block* BlockCache::Find(uint32_t first) {
  for (size_t i = 0; i < used_; ++i)
    if (blocks_[i].first == first) return &blocks_[i];
  return nullptr;
}

BlockCache::Block* BlockCache::Fill(const File& file, uint32_t first, uint32_t count) {
  if (used_ < kCacheBlocks) {
    // After a Clear the old slot is still there and is refilled.
    if (blocks_.size() == used_) blocks_.emplace_back();
    next_ = used_++;
  } else {
    // With all 16 slots full, the one filled longest ago gives way: 15 wraps to 0.
    next_ = (next_ + 1) % kCacheBlocks;
  }
  Block* block = &blocks_[next_];
  block->first = first;
  // The string keeps its size from the block it held before: no zero
  // fill of bytes the read then overwrites.
  file.Read(first, count, &block->bytes);
  return block;
}

void BlockCache::Read(const File& file, uint32_t recno, std::string* out) {
  const Header& h = file.GetHeader();
  // At 100 bytes a record a block holds 655, so record 1000 is at byte 34500 of the block starting
  // at 655.
  const uint32_t per_block = std::max<uint32_t>(1, kCacheBlockBytes / h.record_length);
  const uint32_t first = recno / per_block * per_block;
  Block* block = Find(first);
  if (block == nullptr) block = Fill(file, first, std::min(per_block, h.record_count - first));
  out->assign(block->bytes, size_t{recno - first} * h.record_length, h.record_length);
}

void BlockCache::Clear() {
  // Find stops at used_, so leftover blocks cannot match.
  used_ = 0;
  next_ = 0;
}

}  // namespace vandrel::dbase
