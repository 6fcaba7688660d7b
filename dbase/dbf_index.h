// Look-ups by the columns of one file, so that a statement that names a
// voucher reads that voucher's records and not the whole file; and what
// this process leaves for the next ones in the index file beside the
// table (index_file.h), so that they need not read the whole file either.
//
// The index is a hint, never the data. Callers re-read every record it
// names and SQLite checks each against the statement again; the index
// only has to name every record that might match (a superset). It names
// deleted records too, which the reader skips.
//
// Before every statement the index is checked against the table's stamp
// (size, times, inode). When the stamp is the one it was made for, or one
// that the changes logged in the index file lead to (this program's own
// writes, and earlier checks), it is used as it is: records appended
// since, and records whose indexed columns changed, are read from the
// table. Any other stamp means another program changed the table: before
// the index is used again, the bytes of its indexed columns are compared
// with the sums taken when it was made (a read of the table, without
// keying or sorting). Blocks whose sums still match are what the index
// says; the records of the others, and those appended, are read again
// from the table like our own changes, and the check is logged for the
// processes that follow. Where it cannot be checked (sums missing or
// damaged, too much changed, the table's columns changed) the index is
// made again from the table. So the one change that can stay unseen is
// one the stamp cannot show: another program changing a key column in
// place, without changing the size, within the same tick of the system's
// file clock as the write before it (which also covers a program that
// writes without taking the lock at the moment one of ours writes).
// Until the table changes again, statements that look such a record up by
// that column may miss it. Our own writes are logged even within one tick.
//
// A missing, stale, damaged or unwritable index file only costs time: the
// index is made from the table, and kept in memory when it cannot be
// written.
#ifndef VANDREL_DBASE_DBF_INDEX_H_
#define VANDREL_DBASE_DBF_INDEX_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dbase/dbf_file.h"
#include "dbase/dbf_format.h"
#include "dbase/index_build.h"
#include "dbase/index_file.h"
#include "dbase/index_key.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

// The records whose key in `column` lies in [low, high].
struct KeyRange {
  int column = 0;
  Key low = 0;
  Key high = UINT64_MAX;
  bool operator==(const KeyRange& o) const {
    return column == o.column && low == o.low && high == o.high;
  }
};

class Index {
 public:
  explicit Index(std::string path) : path_(std::move(path)) {}

  // At the first lock of every statement: follows the index file as far
  // as its log goes, reading its header and log only. A table that
  // another program changed is checked at the next Find.
  void Check(const File& file);

  // The records that may lie in every range, ascending and each once.
  // False when no index narrows them down: the caller reads them all.
  // Checks the index against the locked table, or makes it from the
  // table, first when it must.
  bool Find(const File& file, const std::vector<KeyRange>& ranges, std::vector<uint32_t>* records);

  // This process's own writes, under the exclusive lock: Changed for
  // every record rewritten, Emptied when the table is cut to nothing.
  void BeginWrite(const File& file);
  void Changed(const Header& header, uint32_t record, const std::string& before,
               const std::string& after);
  void Emptied();
  // After the last write, with the lock still held and the stamp taken.
  void EndWrite(const File& file);

 private:
  const ColumnMeta* Meta(int column) const;
  void Load(const File& file);
  void Replay(const std::vector<LogEntry>& entries);
  void Apply(const LogEntry& entry);
  bool Fresh(const File& file) const;
  bool Ready(const File& file, const std::vector<KeyRange>& ranges);
  bool Verify(const File& file);
  bool LoadSums();
  void Build(const File& file, const std::vector<KeyRange>& ranges);
  void Store(const File& file, const std::vector<int>& columns, std::vector<ColumnKeys>* keys,
             std::vector<std::vector<uint64_t>>* sums);
  const KeyRange* Choose(const std::vector<KeyRange>& ranges) const;
  bool FromPages(const File& file, const KeyRange& range, std::vector<uint32_t>* records);
  void FromOverlay(const File& file, const KeyRange& range, std::vector<uint32_t>* records);
  void Forget();

  std::string path_;
  IndexReader reader_;
  bool from_file_ = false;   // pages, sums and log are reader_'s
  bool appendable_ = false;  // its log ends where the view does
  bool unwritable_ = false;  // an index file could not be made: keep it in memory
  uint64_t log_end_ = 0;
  size_t log_entries_ = 0;

  // The view: what the pages say, and what the log adds.
  bool valid_ = false;  // describes the table at stamp_
  bool stale_ = false;  // the table has another stamp: check it before use
  Stamp stamp_;
  uint32_t covered_ = 0;  // records [0, covered_) are as the pages say, but for dirty_
  uint32_t summed_ = 0;   // the records the pages and the sums were made from
  std::vector<ColumnMeta> columns_;
  std::vector<std::vector<uint64_t>> sums_;  // per column of columns_, once read
  std::set<int> wanted_;                     // every column ever asked for, made at every build
  std::map<std::pair<size_t, size_t>, Page> pages_;  // (column slot, page) read so far
  std::set<uint32_t> dirty_;                         // below covered_, keys changed
  // Keys of the dirty records and of those at or past covered_, per column.
  std::map<int, std::vector<std::pair<Key, uint32_t>>> overlay_;
  uint32_t overlay_count_ = 0;  // the table's record count it was made for

  bool writing_ = false;   // between BeginWrite and EndWrite
  bool tracking_ = false;  // and the view follows the write
  LogEntry write_;
};

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_DBF_INDEX_H_
