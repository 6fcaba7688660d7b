// Values between SQLite and the fields of a dbf table: the columns SQLite
// is told of, a field's bytes as an SQLite result, an SQLite value as a
// field's bytes. Numbers (N, F) are REAL, dates (D) "YYYYMMDD" TEXT,
// logicals (L) 1 or 0, text (C) UTF-8 converted from the file's code page;
// blank fields are NULL.
#ifndef VANDREL_DBASE_VTAB_VALUES_H_
#define VANDREL_DBASE_VTAB_VALUES_H_

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "dbase/dbf_format.h"
#include "dbase/vtab_table.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {

// The CREATE TABLE statement that declares the columns of `h`.
std::string Declaration(const Header& h);

// Decodes field `f` of `record` (record number `recno`, from 0) into the
// result of `ctx`; a field that holds no value of its type is an error
// naming the record.
int ResultField(const Table& t, const Field& f, const char* record, uint32_t recno,
                sqlite3_context* ctx);

// Encodes `v` into field `f` of `record`; throws when it does not fit.
void EncodeInto(const Table& t, const Field& f, sqlite3_value* v, std::string* record);

}  // namespace vtab
}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_VTAB_VALUES_H_
