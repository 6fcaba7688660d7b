// The module's table: xCreate and xConnect, the plan, the cursors that
// read. The lock protocol is in vtab_table.h, reading in vtab_cursor.h,
// values in vtab_values.h, the writing x-methods in vtab_write.h.
#include "dbase/dbf_vtab.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "dbase/index_file.h"
#include "dbase/vtab_constraints.h"
#include "dbase/vtab_cursor.h"
#include "dbase/vtab_table.h"
#include "dbase/vtab_values.h"
#include "dbase/vtab_write.h"
#include "platform/exception.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {
namespace {

constexpr int kMaxIndexedConstraints = 16;

std::string Dequote(const std::string& s) {
  if (s.size() < 2 || (s[0] != '\'' && s[0] != '"') || s.back() != s[0]) return s;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    out += s[i];
    if (s[i] == s[0] && s[i + 1] == s[0]) ++i;
  }
  return out;
}

// What the connection gives the module: the data folder, and how long a
// lock is waited for.
struct ModuleAux {
  std::string folder;
  std::string default_code_page;  // of files that name none
  const LockPatience* patience;
  const DamagedRecordTold* damaged;
};

// xCreate, xConnect: opens the file named by the one argument and declares
// its columns; the file is only read (its header), never written.
int Create(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
           char** error) {
  const ModuleAux& module = *static_cast<const ModuleAux*>(aux);
  try {
    if (argc != 4) throw EDatabaseError("dbf tables take one argument: the file name");
    auto table = std::make_unique<Table>();
    std::memset(static_cast<sqlite3_vtab*>(table.get()), 0, sizeof(sqlite3_vtab));
    table->file = File::Open(module.folder + Dequote(argv[3]), module.patience);
    table->index = std::make_unique<Index>(IndexPath(table->file->Path()));
    table->damaged = module.damaged;
    table->file->LockShared();
    table->declared = table->file->GetHeader();
    table->file->ReleaseShared();
    table->code_page =
        &CodePage::ForLanguageDriver(table->declared.language_driver, module.default_code_page);
    int rc = sqlite3_declare_vtab(db, Declaration(table->declared).c_str());
    if (rc != SQLITE_OK) {
      *error = sqlite3_mprintf("%s: %s", table->file->Path().c_str(), sqlite3_errmsg(db));
      return rc;
    }
    *out = table.release();
    return SQLITE_OK;
  } catch (const std::exception& e) {
    *error = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
}

// xDisconnect, xDestroy: closes the file, which drops any lock still held.
int Disconnect(sqlite3_vtab* vtab) {
  delete TableOf(vtab);
  return SQLITE_OK;
}

// xBestIndex: offers every equality, and every range on a number column,
// to the index; SQLite still checks each on every row (the index is a
// hint), and a plan with an equality always beats a scan.
int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const Header& h = TableOf(vtab)->declared;
  std::vector<Constraint> constraints;
  int equalities = 0;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable || c.iColumn < 0 || static_cast<size_t>(c.iColumn) >= h.fields.size() ||
        !Servable(h.fields[c.iColumn], c.op) ||
        static_cast<int>(constraints.size()) >= kMaxIndexedConstraints)
      continue;
    constraints.push_back(Constraint{c.iColumn, c.op});
    info->aConstraintUsage[i].argvIndex = static_cast<int>(constraints.size());
    info->aConstraintUsage[i].omit = 0;
    equalities += c.op == SQLITE_INDEX_CONSTRAINT_EQ;
  }
  const double rows = std::max<double>(1000, h.record_count);
  if (constraints.empty()) {
    info->idxNum = 0;
    info->estimatedCost = 1000000 + rows;
    info->estimatedRows = static_cast<sqlite3_int64>(rows);
    return SQLITE_OK;
  }
  info->idxNum = 1;
  info->idxStr = sqlite3_mprintf("%s", EncodeConstraints(constraints).c_str());
  info->needToFreeIdxStr = 1;
  info->estimatedCost = equalities > 0 ? 10.0 / equalities : 1000 + rows / 100;
  info->estimatedRows = equalities > 0 ? 4 : static_cast<sqlite3_int64>(rows / 10);
  return SQLITE_OK;
}

// xOpen: a cursor that reads nothing until xFilter.
int Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
  auto* c = new Cursor;
  std::memset(static_cast<sqlite3_vtab_cursor*>(c), 0, sizeof(sqlite3_vtab_cursor));
  c->table = TableOf(vtab);
  *out = c;
  return SQLITE_OK;
}

// xClose: lets go of the cursor's shared lock.
int Close(sqlite3_vtab_cursor* cursor) {
  Cursor* c = CursorOf(cursor);
  try {
    if (c->locked) c->table->file->ReleaseShared();
  } catch (const std::exception&) {
    // Closing the file later drops the lock anyway.
  }
  delete c;
  return SQLITE_OK;
}

// xFilter: takes the shared lock (kept until xClose) and starts on the
// first live record: of those the index names when it can narrow the
// constraints, else of a scan of the whole file.
int Filter(sqlite3_vtab_cursor* cursor, int idx_num, const char* idx_str, int argc,
           sqlite3_value** argv) {
  Cursor* c = CursorOf(cursor);
  Table* t = c->table;
  try {
    if (!c->locked) {
      t->AcquireShared();
      c->locked = true;
    }
    Restart(c);
    c->by_index = idx_num == 1 && UseIndex(c, idx_str, argc, argv);
    Advance(c);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    c->eof = true;
    return Failed(t, e.what());
  }
}

// xNext: the next live record, or the end.
int Next(sqlite3_vtab_cursor* cursor) {
  Cursor* c = CursorOf(cursor);
  try {
    Advance(c);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    c->eof = true;
    return Failed(c->table, e.what());
  }
}

// xEof: true past the last record.
int Eof(sqlite3_vtab_cursor* cursor) { return CursorOf(cursor)->eof; }

// xColumn: decodes one field of the current record, only when asked; a
// field that holds no value of its type is an error naming the record.
int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int i) {
  // An update leaves the bytes of the columns it does not set as they are.
  if (sqlite3_vtab_nochange(ctx)) return SQLITE_OK;
  Cursor* c = CursorOf(cursor);
  const Field& f = c->table->file->GetHeader().fields[i];
  return ResultField(*c->table, f, c->record, c->recno, ctx);
}

// xRowid: the record number, from 1.
int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = CursorOf(cursor)->recno + 1;
  return SQLITE_OK;
}

// Members by name: the methods a later SQLite adds (xIntegrity, in the
// amalgamation the Windows build compiles) stay null.
sqlite3_module MakeModule() {
  sqlite3_module m = {};
  m.iVersion = 1;
  m.xCreate = Create;
  m.xConnect = Create;
  m.xBestIndex = BestIndex;
  m.xDisconnect = Disconnect;
  m.xDestroy = Disconnect;
  m.xOpen = Open;
  m.xClose = Close;
  m.xFilter = Filter;
  m.xNext = Next;
  m.xEof = Eof;
  m.xColumn = Column;
  m.xRowid = Rowid;
  m.xUpdate = UpdateRow;
  m.xBegin = Begin;
  m.xSync = Sync;
  m.xCommit = Commit;
  m.xRollback = Rollback;
  return m;
}

const sqlite3_module kModule = MakeModule();

}  // namespace
}  // namespace vtab

int RegisterModule(sqlite3* db, const std::string& folder, const std::string& default_code_page,
                   const LockPatience* patience, const DamagedRecordTold* damaged) {
  return sqlite3_create_module_v2(db, "dbf", &vtab::kModule,
                                  new vtab::ModuleAux{folder, default_code_page, patience, damaged},
                                  [](void* p) { delete static_cast<vtab::ModuleAux*>(p); });
}

}  // namespace vandrel::dbase
