// Equality look-ups on the columns of one file, so that a statement that
// names a voucher reads that voucher's records and not the whole file.
//
// The index is a hint, never the data: callers re-read every record it
// names (deleted ones are skipped, changed ones re-checked by SQLite). It
// is kept while the file's stamp says nobody else has written; this
// process's own writes update it in place. Appended and deleted records
// are therefore always seen; only a key column changed in place by another
// program within one clock tick of our last look could stay unseen until
// the file changes again.
#ifndef VANDREL_PLATFORM_DBF_DBF_INDEX_H_
#define VANDREL_PLATFORM_DBF_DBF_INDEX_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbf/dbf_file.h"
#include "platform/dbf/dbf_format.h"

namespace dbf {

// The key of a field's bytes for equality: numbers by value, text by its
// bytes without trailing blanks. False for a blank field: NULL equals
// nothing.
bool FieldKey(const Field& field, const char* bytes, std::string* key);
std::string NumberKey(double value);

class Index {
 public:
  // Starts over unless the file still has the stamp the index knows.
  void Check(const Stamp& stamp);
  // After this process's own writes, tracked through Added and Changed.
  void Follow(const Stamp& stamp) { stamp_ = stamp; }
  void Clear();

  bool Built(int column) const { return columns_.count(column) != 0; }
  // Reads every record of the locked file once and indexes `columns`.
  void Build(const File& file, const std::vector<int>& columns);
  // Records whose `column` holds `key`, in ascending order.
  const std::vector<uint32_t>& Find(int column, const std::string& key) const;

  void Added(const Header& header, uint32_t recno, const std::string& record);
  void Changed(const Header& header, uint32_t recno, const std::string& before,
               const std::string& after);

 private:
  using Postings = std::unordered_map<std::string, std::vector<uint32_t>>;
  void Insert(const Field& field, Postings* postings, uint32_t recno,
              const char* record);

  Stamp stamp_;
  uint32_t covered_ = 0;  // records [0, covered_) are indexed
  std::map<int, Postings> columns_;
};

}  // namespace dbf

#endif  // VANDREL_PLATFORM_DBF_DBF_INDEX_H_
