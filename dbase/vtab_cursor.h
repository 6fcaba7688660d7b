// A cursor of a dbf table (vtab_table.h) and how it reads: the records
// its index names, in ascending order, or a scan of the whole file in
// large chunks. Either way only records that existed at the statement's
// start, and only live ones: deleted and damaged records are skipped.
#ifndef VANDREL_DBASE_VTAB_CURSOR_H_
#define VANDREL_DBASE_VTAB_CURSOR_H_

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbase/dbf_index.h"
#include "dbase/vtab_table.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {

// Walks the records the index names, in ascending order.
struct IndexWalk {
  std::vector<uint32_t> records;
  size_t next = 0;
};

// Reads [next, end) in large chunks.
struct ChunkedScan {
  uint32_t next = 0;
  uint32_t end = 0;
  std::string chunk;
  uint32_t chunk_first = 0;
  uint32_t chunk_count = 0;
  int64_t live_seen = 0;
};

struct Cursor : sqlite3_vtab_cursor {
  Table* table = nullptr;
  std::vector<KeyRange> ranges;
  bool locked = false;
  bool eof = true;
  bool by_index = false;  // else a full scan
  uint32_t end = 0;       // records at the statement's start
  IndexWalk walk;
  ChunkedScan scan;
  std::string one;  // the current record when read through the index
  const char* record = nullptr;
  uint32_t recno = 0;
};

inline Cursor* CursorOf(sqlite3_vtab_cursor* cursor) { return static_cast<Cursor*>(cursor); }

// Starts the cursor over again on the records of the table now.
void Restart(Cursor* c);

// Narrows the cursor to what the index names for the constraints; false
// when it cannot, and the cursor scans.
bool UseIndex(Cursor* c, const char* idx_str, int argc, sqlite3_value** argv);

// Moves to the next live record, or sets eof.
void Advance(Cursor* c);

}  // namespace vtab
}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_VTAB_CURSOR_H_
