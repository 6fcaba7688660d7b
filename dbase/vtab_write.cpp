#include "dbase/vtab_write.h"

#include <exception>
#include <string>
#include <vector>

#include "dbase/vtab_table.h"
#include "dbase/vtab_values.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {
namespace {

uint32_t RecordOf(const Table& t, sqlite3_value* rowid) {
  sqlite3_int64 r = sqlite3_value_int64(rowid);
  if (r < 1 || r > t.file->GetHeader().record_count)
    t.file->Fail("no tiene el registro " + std::to_string(r));
  return static_cast<uint32_t>(r - 1);
}

void Insert(Table* t, sqlite3_value** values, sqlite3_int64* rowid) {
  const Header& h = t->file->GetHeader();
  std::string record(h.record_length, ' ');
  for (size_t i = 0; i < h.fields.size(); ++i) EncodeInto(*t, h.fields[i], values[i], &record);
  uint32_t recno = t->file->Append(record);
  t->changed = t->inserted = true;
  *rowid = recno + 1;
}

// The record is read again once the application's lock on it is ours, so
// that what the application wrote while it held it stays, but for the
// fields the statement sets.
void Update(Table* t, uint32_t recno, sqlite3_value** values) {
  const Header& h = t->file->GetHeader();
  std::string before, after;
  t->file->LockRecord(recno);
  try {
    t->file->Read(recno, 1, &before);
    after = before;
    for (size_t i = 0; i < h.fields.size(); ++i)
      if (!sqlite3_value_nochange(values[i])) EncodeInto(*t, h.fields[i], values[i], &after);
    if (after != before) {
      t->index->Changed(h, recno, before, after);  // first: even a write cut short counts
      t->file->Rewrite(recno, after);
      t->changed = true;
    }
  } catch (...) {
    t->file->UnlockRecord(recno);
    throw;
  }
  t->file->UnlockRecord(recno);
}

}  // namespace

// xUpdate: appends a new record, rewrites one in place, or notes one to
// delete at xSync; every value is encoded (and refused when it does not
// fit) before anything is written.
int UpdateRow(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  Table* t = TableOf(vtab);
  t->ForgetReads();
  try {
    if (argc == 1) {
      t->pending_deletes.push_back(RecordOf(*t, argv[0]));
    } else if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
      if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
        t->file->Fail("una fila nueva no puede elegir su numero de registro");
      Insert(t, argv + 2, rowid);
    } else {
      if (sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]))
        t->file->Fail("los numeros de registro no cambian");
      Update(t, RecordOf(*t, argv[0]), argv + 2);
    }
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return Failed(vtab, e.what());
  }
}

// xBegin: takes the exclusive lock for the writing statement.
int Begin(sqlite3_vtab* vtab) {
  Table* t = TableOf(vtab);
  try {
    if (t->writing) return SQLITE_OK;
    t->AcquireExclusive();
    t->writing = true;
    t->changed = t->inserted = false;
    t->pending_deletes.clear();
    t->live_in_full_scan = -1;
    t->index->BeginWrite(*t->file);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return Failed(vtab, e.what());
  }
}

// xSync: carries out the deletions and dates the header. Deletions wait
// for the end of the statement: when they take every live record, the
// table is emptied instead of keeping deleted records, so that
// fill-and-clear cycles never make it grow. Nothing past the counted
// records is touched: another program may be adding a record there.
int Sync(sqlite3_vtab* vtab) {
  Table* t = TableOf(vtab);
  try {
    if (!t->writing) return SQLITE_OK;
    t->ForgetReads();
    std::vector<uint32_t>& doomed = t->pending_deletes;
    if (!doomed.empty()) {
      if (!t->inserted && t->live_in_full_scan == static_cast<int64_t>(doomed.size())) {
        t->index->Emptied();
        t->file->Empty();
      } else {
        t->file->MarkDeleted(doomed);  // the index names deleted records anyway
      }
      doomed.clear();
      t->changed = true;
    }
    if (t->changed) t->file->Touch();
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return Failed(vtab, e.what());
  }
}

// xCommit: ends the writing statement and lets go of the exclusive lock.
int Commit(sqlite3_vtab* vtab) {
  try {
    TableOf(vtab)->EndStatement();
  } catch (const std::exception& e) {
    return Failed(vtab, e.what());
  }
  return SQLITE_OK;
}

// xRollback: there are no transactions; rows already written stay, and
// the header says so.
int Rollback(sqlite3_vtab* vtab) {
  Table* t = TableOf(vtab);
  try {
    if (t->writing && t->changed) t->file->Touch();
  } catch (const std::exception&) {
  }
  return Commit(vtab);
}

}  // namespace vtab
}  // namespace vandrel::dbase
