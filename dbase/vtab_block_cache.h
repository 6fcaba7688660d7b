// Blocks of records read through the index while the current lock lasts:
// a voucher's records sit together, and the correlated subqueries of one
// statement read the same voucher's records again and again. Any write,
// and any new lock, forgets them: between two statements the shop's own
// program may rewrite a record in place, and neither the file's size nor
// its times prove that it did not (a clock tick, a network share's clock,
// a share that updates the times late).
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
  // Forgets the blocks; their memory is kept for the next ones.
  void Clear();

 private:
  struct Block {
    uint32_t first = 0;
    std::string bytes;
  };
  Block* Find(uint32_t first);
  Block* Fill(const File& file, uint32_t first, uint32_t count);

  std::vector<Block> blocks_;
  size_t used_ = 0;
  size_t next_ = 0;
};

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_VTAB_BLOCK_CACHE_H_
