#include "dbase/vtab_block_cache.h"

#include <algorithm>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

constexpr size_t kCacheBlockBytes = 64 * 1024;
constexpr size_t kCacheBlocks = 16;

}  // namespace

void BlockCache::Read(const File& file, uint32_t recno, std::string* out) {
  const Header& h = file.GetHeader();
  const uint32_t per_block = std::max<uint32_t>(1, kCacheBlockBytes / h.record_length);
  const uint32_t first = recno / per_block * per_block;
  Block* block = nullptr;
  for (Block& b : blocks_)
    if (b.first == first) block = &b;
  if (block == nullptr) {
    if (blocks_.size() < kCacheBlocks) blocks_.emplace_back();
    block = &blocks_[next_++ % blocks_.size()];
    block->first = first;
    file.Read(first, std::min(per_block, h.record_count - first), &block->bytes);
  }
  out->assign(block->bytes, size_t{recno - first} * h.record_length, h.record_length);
}

void BlockCache::Clear() {
  blocks_.clear();
  next_ = 0;
}

}  // namespace vandrel::dbase
