// The x-methods of the dbf module (dbf_vtab.h) that write: there are no
// transactions, each writing statement holds the table's exclusive lock
// from xBegin to xCommit or xRollback.
#ifndef VANDREL_DBASE_VTAB_WRITE_H_
#define VANDREL_DBASE_VTAB_WRITE_H_

#include <sqlite3.h>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {

int UpdateRow(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid);
int Begin(sqlite3_vtab* vtab);
int Sync(sqlite3_vtab* vtab);
int Commit(sqlite3_vtab* vtab);
int Rollback(sqlite3_vtab* vtab);

}  // namespace vtab
}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_VTAB_WRITE_H_
