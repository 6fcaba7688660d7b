// Where the programs that share a dBase table lock it.
//
// dBase programs never lock the bytes of their records: they lock bytes
// far past the end of the file, one byte per record, at offsets their
// driver fixes. The calling application keeps such locks (an appended
// record stays locked until it unlocks it), so vandrel must never take
// those bytes for its own purposes. It keeps its own lock, between its
// processes (every command, `adf` included), on one byte that no
// convention below uses, and takes an application's byte only for the
// moment it rewrites that very record, as that application would.
//
// The conventions, from the drivers' documentation as we know it:
// - Clipper 5 (DBFNTX, DBFCDX), and Harbour's and xHarbour's default:
//   record n at 1,000,000,000 + n; FLOCK() takes the 1,000,000,000 bytes
//   from 1,000,000,000.
// - FoxPro 2.x and Visual FoxPro: record n at 0x7FFFFFFE - n; the whole
//   file at 0x7FFFFFFE.
// - Clipper 5.3's extended locking and Harbour's 32-bit scheme
//   (DB_DBFLOCK_CLIPPER2, DB_DBFLOCK_HB32 in Harbour's dbinfo.ch): record
//   n at 4,000,000,000 + n; the file from 4,000,000,000 to the end of the
//   32-bit range.
// An append takes each convention's header byte, where its drivers take
// theirs to add a record: the byte just before record 1's (record 0's
// place), which no record lock reaches. See the README for which of these
// are known and which reasoned.
// Every lock lies past the data of any table under 1,000,000,000 bytes,
// so that Windows' mandatory locks never keep a program from the records.
#ifndef VANDREL_DBASE_LOCK_RANGES_H_
#define VANDREL_DBASE_LOCK_RANGES_H_

#include <cstdint>
#include <vector>

#include "dbase/layer.h"

namespace vandrel::dbase {

struct ByteRange {
  uint64_t start = 0;
  uint64_t length = 0;
  bool operator==(const ByteRange& o) const { return start == o.start && length == o.length; }
};

// vandrel's own lock: shared while a statement reads, exclusive while one
// writes. 2^62 is far from every convention and still a valid offset for
// fcntl's signed 64-bit one.
constexpr ByteRange kOwnLock = {uint64_t{1} << 62, 1};

struct LockConvention {
  const char* name;
  ByteRange (*record)(uint32_t number);  // number counts from 1
  ByteRange file;                        // its whole-file lock
  ByteRange append;                      // held while a record is added
  ByteRange band;                        // every byte its locks may take
};

const std::vector<LockConvention>& LockConventions();

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_LOCK_RANGES_H_
