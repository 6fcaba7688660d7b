// Blocks of records read through the index while the current lock lasts:
// a voucher's records sit together, and the correlated subqueries of one
// statement read the same voucher's records again and again. Any write,
// and any new lock, forgets them.
#ifndef VANDREL_DBASE_VTAB_BLOCK_CACHE_H_
#define VANDREL_DBASE_VTAB_BLOCK_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbase/dbf_file.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

class BlockCache {
 public:
  // Copies record `recno` of the locked file into `out`.
  void Read(const File& file, uint32_t recno, std::string* out);
  void Clear();

 private:
  struct Block {
    uint32_t first = 0;
    std::string bytes;
  };
  std::vector<Block> blocks_;
  size_t next_ = 0;
};

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_VTAB_BLOCK_CACHE_H_
