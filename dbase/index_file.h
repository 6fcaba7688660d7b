// The index's file beside the table, "<table file>.vandrel-index": what a
// process leaves for the next ones, so that they need not read the whole
// table to find a voucher. It is never the data: a reader takes it only
// when it describes the table's present state, and everything it names is
// read again from the table.
//
// Layout: a prefix that says where the header is, the pages (sorted keys,
// and the record of each) and the sums of each kept column (its bytes in
// every block of kSumRecords records, index_build.h), the header (the
// table's stamp and layout when the index was made, the records it
// covers, and per column its pages' key ranges and checksums and where
// its sums are), then a log of what changed since, one entry per
// statement that wrote and per check of a table another program changed:
// "from stamp A to stamp B; records whose indexed columns changed".
// Replaying the log from the header's stamp ends at the stamp the index
// was last known to describe; when the table's present stamp is another,
// the sums tell what changed. Every part carries a checksum, so a write
// cut short by a kill, or any damage, reads as stale or absent.
//
// The file is made whole in a temporary file and renamed into place; log
// entries are appended while a lock on the table keeps writers out.
#ifndef VANDREL_DBASE_INDEX_FILE_H_
#define VANDREL_DBASE_INDEX_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbase/dbf_file.h"
#include "dbase/dbf_format.h"
#include "dbase/index_key.h"
#include "dbase/sys_file.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

constexpr uint32_t kPageEntries = 4096;

// One sorted run of at most kPageEntries (key, record) pairs.
struct Page {
  std::vector<Key> keys;
  std::vector<uint32_t> records;
};

struct PageRef {
  Key first = 0, last = 0;
  uint32_t entries = 0;
  uint64_t offset = 0;
  uint64_t checksum = 0;
};

struct SumsRef {
  uint64_t offset = 0;
  uint32_t count = 0;
  uint64_t checksum = 0;
};

struct ColumnMeta {
  uint32_t column = 0;
  uint32_t entries = 0;   // records with a key
  uint32_t distinct = 0;  // distinct keys among them
  bool kept = false;      // false: too few distinct keys to be worth pages
  std::vector<PageRef> pages;
  SumsRef sums;  // of a kept column: one per block of covered records
};

struct IndexHeader {
  Stamp stamp;           // the table's, when the pages were made
  uint64_t layout = 0;   // LayoutHash of the table
  uint32_t covered = 0;  // records [0, covered) are in the pages
  std::vector<ColumnMeta> columns;
  uint64_t log_offset = 0;
};

struct LogEntry {
  Stamp from, to;
  uint32_t truncated_to = UINT32_MAX;  // the fewest records the table had
  std::vector<uint32_t> changed;       // records whose indexed keys changed
};

uint64_t Checksum(const void* bytes, size_t length);
uint64_t LayoutHash(const Header& header);
std::string IndexPath(const std::string& table_path);

// An index file open for reading. Every read checks what it reads;
// false means "do not use this file".
class IndexReader {
 public:
  IndexReader();
  ~IndexReader();
  IndexReader(const IndexReader&) = delete;
  IndexReader& operator=(const IndexReader&) = delete;

  bool Open(const std::string& path);
  bool Same(const std::string& path) const;  // still the file at path?
  bool Same(const SysFile& file) const;
  const IndexHeader& GetHeader() const { return header_; }
  // The log's whole entries from `*offset` on; `*offset` moves past them.
  // Stops at the end of the file or at the first damaged entry.
  std::vector<LogEntry> ReadLog(uint64_t* offset) const;
  bool EndsAt(uint64_t offset) const;  // nothing past it, whole or torn
  bool ReadPage(const PageRef& ref, Page* page) const;
  bool ReadSums(const SumsRef& ref, std::vector<uint64_t>* sums) const;

 private:
  std::unique_ptr<SysFile> file_;
  Stamp identity_;
  IndexHeader header_;
};

// Makes a new index file in place of `path`, all or nothing: pages are
// written as they come, then Commit renames the whole into place. Any
// failure (an unwritable folder, a full disk) leaves the old file as it
// was; the caller then keeps its index in memory only.
class IndexWriter {
 public:
  IndexWriter();
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  bool Open(const std::string& path, unsigned mode);
  bool Ok() const;
  // The page's place in the file; its offset and checksum filled in.
  PageRef Write(const Page& page);
  SumsRef WriteSums(const std::vector<uint64_t>& sums);
  bool Commit(IndexHeader header);

 private:
  void Abandon();
  uint64_t Put(const std::string& bytes);  // where they went
  std::unique_ptr<SysFile> file_;
  std::string path_, temp_;
  unsigned mode_ = 0;
  uint64_t offset_ = 0;
};

// Appends one entry at `offset`, the end of the log. False when the file
// at `path` is no longer the one read or does not end there.
bool AppendLogEntry(const std::string& path, const IndexReader& reader, uint64_t offset,
                    const LogEntry& entry, uint64_t* end);

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_INDEX_FILE_H_
