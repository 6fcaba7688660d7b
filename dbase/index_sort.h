// Sorting an index's entries in time linear in their number: the keys of
// a column come out of the table in record order, and need only be put in
// key order with records in their order among equal keys.
#ifndef VANDREL_DBASE_INDEX_SORT_H_
#define VANDREL_DBASE_INDEX_SORT_H_

#include <cstdint>
#include <vector>

#include "dbase/index_key.h"
#include "dbase/large_array.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

#pragma pack(push, 4)
struct KeyEntry {  // 12 bytes: a million records of a column in 12 MB
  KeyEntry() {}    // left as it is: room for a sort is never cleared first
  KeyEntry(Key k, uint32_t r) : key(k), record(r) {}
  Key key;
  uint32_t record;
};
#pragma pack(pop)
using KeyEntries = LargeVector<KeyEntry>;

// Sorts entries given in ascending record order by key, keeping that
// order among equal keys: a radix sort over only the bits in which the
// keys differ. `scratch` is room that the caller may reuse.
void SortByKey(KeyEntries* entries, KeyEntries* scratch);

// Whole numbers in [0, kNoNumber), one per record or kNoNumber for none,
// put in order by counting: `order` receives the records that have one,
// by number and then by record, and `ends[n - low]` the place in `order`
// just past number n's records. Every number lies in [low, high].
constexpr uint32_t kNoNumber = UINT32_MAX;
void SortByNumber(const LargeVector<uint32_t>& numbers, uint32_t low, uint32_t high,
                  LargeVector<uint32_t>* order, LargeVector<uint32_t>* ends);

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_INDEX_SORT_H_
