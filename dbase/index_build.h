// What an index is made of, from one scan of the whole table: each
// column's keys collected record after record, then put in key order in
// time linear in the records (index_sort.h); and the sums of the indexed
// columns' bytes, block by block, that let a later process check the
// table against the index without keying or sorting anything
// (dbf_index.h).
#ifndef VANDREL_DBASE_INDEX_BUILD_H_
#define VANDREL_DBASE_INDEX_BUILD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dbase/dbf_format.h"
#include "dbase/index_key.h"
#include "dbase/index_sort.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

// Records per sum: a block whose sum no longer matches has all of them
// read again from the table.
constexpr uint32_t kSumRecords = 64;

inline uint32_t SumBlocks(uint32_t records) {
  return records / kSumRecords + (records % kSumRecords != 0);
}

// Appends to `sums` the sum of `field`'s bytes in each block of `count`
// records laid out at `records`, the first at the start of a block; the
// last block may be short.
void AddBlockSums(const Field& field, uint16_t record_length, const char* records, uint32_t count,
                  std::vector<uint64_t>* sums);

// A column whose keys name more records than this on average narrows a
// statement too little to be worth its pages.
bool WorthPages(uint32_t entries, uint32_t distinct);

// One column's keys as the scan finds them, held as tightly as they
// allow: one byte a record while the column has few distinct keys, four
// while they are small whole numbers (a voucher's number), else a whole
// entry. A column whose few keys already name too many records to be
// worth pages (a voucher type, a point of sale) only counts them from
// then on; should more keys come after all, the column is lost, and must
// be read again from the start by a ColumnKeys that keeps everything.
class ColumnKeys {
 public:
  ColumnKeys(const Field& field, uint32_t records, bool keep_all = false);

  // Records [first, first + count), laid out at `records`: the next after
  // the last ones added.
  void Add(const char* records, uint16_t record_length, uint32_t first, uint32_t count);
  const Field& GetField() const { return *field_; }

  // After the last record: counts the keys, and sorts them when the
  // column is worth pages.
  void Finish(KeyEntries* scratch);
  // While adding: false once the column can no longer be worth pages, so
  // that nothing more need be known of it; true again never.
  bool MayBeKept() const { return form_ != Form::kCounted && form_ != Form::kLost; }
  bool Lost() const { return form_ == Form::kLost; }
  uint32_t Entries() const { return entries_; }
  uint32_t Distinct() const { return distinct_; }
  bool Kept() const { return kept_; }
  // Then appends the next at most `most` keys and their records, in key
  // order and record order among equal keys; 0 once all are taken.
  size_t Take(size_t most, std::vector<Key>* keys, std::vector<uint32_t>* records);
  void Release();

 private:
  enum class Form { kCodes, kNumbers, kEntries, kCounted, kLost };
  static constexpr size_t kMaxCodes = 255;
  void Learn(const char* bytes);
  uint8_t Code(Key key);
  void ToNumbers();
  void ToEntries();
  void Count();

  const Field* field_;
  uint32_t records_;
  bool keep_all_;
  Form form_ = Form::kCodes;
  // The last field's bytes and what they gave, for the runs of equal
  // values a column mostly holds.
  std::string last_;
  bool last_keyed_ = false;
  Key last_key_ = 0;
  uint8_t last_code_ = 0;
  uint32_t last_number_ = kNoNumber;
  // kCodes: 0 for no key, else 1 + the key's place in `dictionary_`,
  // which `slots_` finds; kCounted keeps the dictionary only.
  LargeVector<uint8_t> codes_;
  std::vector<Key> dictionary_;
  std::vector<uint8_t> slots_;
  // kNumbers: each record's number (kNoNumber for none), all in [low_,
  // high_]; sorted into `order_` and `ends_`.
  LargeVector<uint32_t> numbers_;
  uint32_t low_ = kNoNumber, high_ = 0;
  LargeVector<uint32_t> order_, ends_;
  // kEntries.
  KeyEntries all_;
  size_t taken_ = 0;
  uint32_t taken_number_ = 0;
  uint32_t entries_ = 0, distinct_ = 0;
  bool kept_ = false;
};

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_INDEX_BUILD_H_
