// The SQLite virtual-table module "dbf": each table is one dBase III file
// of the data folder, read and written in place at every statement.
//
//   CREATE VIRTUAL TABLE temp.fact_e USING dbf('FACT_E.DBF')
//
// Numbers (N, F) are REAL, dates (D) "YYYYMMDD" TEXT, logicals (L) 1 or 0,
// text (C) UTF-8 converted from the file's code page; blank fields are
// NULL. Equality constraints, and ranges on number columns, are answered
// from an index (dbf_index.h) kept beside the table between processes.
#ifndef VANDREL_DBASE_DBF_VTAB_H_
#define VANDREL_DBASE_DBF_VTAB_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dbase/dbf_file.h"

struct sqlite3;

#include "dbase/layer.h"

namespace vandrel::dbase {

// Hears of a record whose flag byte says neither live nor deleted (a
// record of NUL bytes, an end marker in the middle): the table's file and
// the record, from 1. Reads skip such a record as if it were deleted, and
// statements never change it.
using DamagedRecordTold = std::function<void(const std::string& path, uint32_t record)>;

// Registers the module on `db` for the files of `folder` (which ends with
// a separator); a file without a language-driver byte is read in
// `default_code_page`, locks wait as `patience` says, and damaged records
// are told to `damaged` (both must outlive `db`). Returns an SQLite
// result code.
int RegisterModule(sqlite3* db, const std::string& folder, const std::string& default_code_page,
                   const LockPatience* patience, const DamagedRecordTold* damaged);

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_DBF_VTAB_H_
