// The state of one open dbf table of the virtual-table module
// (dbf_vtab.h), and the lock protocol every statement follows on it: the
// first lock of a statement checks the file and its index, the writing
// statement holds the exclusive lock from xBegin to its end.
#ifndef VANDREL_DBASE_VTAB_TABLE_H_
#define VANDREL_DBASE_VTAB_TABLE_H_

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbase/dbf_file.h"
#include "dbase/dbf_format.h"
#include "dbase/dbf_index.h"
#include "dbase/dbf_vtab.h"
#include "dbase/table_code_page.h"
#include "dbase/vtab_block_cache.h"
#include "dbase/vtab_constraints.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {

struct Table : sqlite3_vtab {
  std::unique_ptr<File> file;
  const CodePage* code_page = nullptr;
  Header declared;  // the layout SQLite knows the table by
  std::unique_ptr<Index> index;
  const DamagedRecordTold* damaged = nullptr;
  BlockCache cache;
  // The last plan's constraints, decoded once, and the last records the
  // index named: a correlated subquery opens and filters a cursor again
  // for every row of the outer query, often twice with the same values.
  std::string plan;
  std::vector<Constraint> constraints;
  std::vector<KeyRange> found_for;
  std::vector<uint32_t> found;

  // The statement that writes, from xBegin to xCommit or xRollback.
  bool writing = false;
  bool changed = false;
  bool inserted = false;
  std::vector<uint32_t> pending_deletes;
  int64_t live_in_full_scan = -1;

  // After any write, and at every new lock.
  void ForgetReads();

  // False for a deleted record, and for a damaged one, which is told.
  bool Live(const char* record, uint32_t recno) const;

  void AcquireShared() { Acquire(false); }
  void AcquireExclusive() { Acquire(true); }

  // Ends the writing statement and lets go of its exclusive lock.
  void EndStatement();

 private:
  void Acquire(bool exclusive);
  void AfterFirstLock();
};

inline Table* TableOf(sqlite3_vtab* vtab) { return static_cast<Table*>(vtab); }

// Hands `message` to SQLite as the statement's error.
inline int Failed(sqlite3_vtab* vtab, const char* message) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", message);
  return SQLITE_ERROR;
}

}  // namespace vtab
}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_VTAB_TABLE_H_
