// Blocks of records read through the index: a voucher's records sit
// together, and the correlated subqueries of one statement read the same
// voucher's records again and again, as do the next statements of a run.
// Any write forgets them; a new lock keeps them only while the file is
// provably as it was when they were read.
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
  // At a statement's first lock: the blocks stay when the file's stamp
  // is the one they were read under, and its last change was so long
  // before that read that a change since could not have left the times
  // as they were (a clock tick). Otherwise they are forgotten.
  void Renew(const Stamp& stamp);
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
  Stamp stamp_;
  bool settled_ = false;  // every block read well after the file's last change
};

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_VTAB_BLOCK_CACHE_H_
