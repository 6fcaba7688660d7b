#include "dbase/dbf_vtab.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "dbase/table_code_page.h"
#include "dbase/dbf_file.h"
#include "dbase/dbf_format.h"
#include "dbase/dbf_index.h"
#include "dbase/index_file.h"
#include "dbase/vtab_constraints.h"
#include "platform/exception.h"

namespace dbf {
namespace {

constexpr size_t kScanChunkBytes = 1 << 20;
constexpr size_t kCacheBlockBytes = 64 * 1024;
constexpr size_t kCacheBlocks = 16;
constexpr int kMaxIndexedConstraints = 16;

// Blocks of records read through the index while the current lock lasts:
// a voucher's records sit together, and the correlated subqueries of one
// statement read the same voucher's records again and again. Any write,
// and any new lock, forgets them.
class BlockCache {
 public:
  // Copies record `recno` of the locked file into `out`.
  void Read(const File& file, uint32_t recno, std::string* out) {
    const Header& h = file.GetHeader();
    const uint32_t per_block = std::max<uint32_t>(1, kCacheBlockBytes / h.record_length);
    const uint32_t first = recno / per_block * per_block;
    Block* block = nullptr;
    for (Block& b : blocks_)
      if (b.first == first) block = &b;
    if (block == nullptr) {
      if (blocks_.size() < kCacheBlocks) blocks_.emplace_back();
      block = &blocks_[next_++ % blocks_.size()];
      block->first = first;
      file.Read(first, std::min(per_block, h.record_count - first), &block->bytes);
    }
    out->assign(block->bytes, size_t{recno - first} * h.record_length, h.record_length);
  }
  void Clear() {
    blocks_.clear();
    next_ = 0;
  }

 private:
  struct Block {
    uint32_t first = 0;
    std::string bytes;
  };
  std::vector<Block> blocks_;
  size_t next_ = 0;
};

struct Table : sqlite3_vtab {
  std::unique_ptr<File> file;
  const CodePage* code_page = nullptr;
  Header declared;  // the layout SQLite knows the table by
  std::unique_ptr<Index> index;
  BlockCache cache;
  // The last plan's constraints, decoded once, and the last records the
  // index named: a correlated subquery opens and filters a cursor again
  // for every row of the outer query, often twice with the same values.
  std::string plan;
  std::vector<Constraint> constraints;
  std::vector<KeyRange> found_for;
  std::vector<uint32_t> found;

  // After any write, and at every new lock.
  void ForgetReads() {
    cache.Clear();
    found_for.clear();
  }

  // The statement that writes, from xBegin to xCommit or xRollback.
  bool writing = false;
  bool changed = false;
  bool inserted = false;
  std::vector<uint32_t> pending_deletes;
  int64_t live_in_full_scan = -1;

  // Every statement first sees whether the file is still the one SQLite
  // was told about, and whether the index still describes it.
  void AfterFirstLock() {
    ForgetReads();
    if (!SameLayout(declared, file->GetHeader()))
      file->Fail("the table's columns changed while the program had it open");
    index->Check(*file);
  }

  void AcquireShared() { Acquire(false); }
  void AcquireExclusive() { Acquire(true); }

  void Acquire(bool exclusive) {
    const bool first = !file->Locked();
    if (exclusive) file->LockExclusive();
    else file->LockShared();
    if (!first) return;
    try {
      AfterFirstLock();
    } catch (...) {
      if (exclusive) file->ReleaseExclusive();
      else file->ReleaseShared();
      throw;
    }
  }

  // The index logs what this statement wrote while the lock still keeps
  // every other writer out, so that the stamp it logs is exactly ours.
  void EndStatement() {
    if (!writing) return;
    writing = false;
    pending_deletes.clear();
    file->Restamp();
    index->EndWrite(*file);
    file->ReleaseExclusive();
  }
};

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
  std::string one;        // the current record when read through the index
  const char* record = nullptr;
  uint32_t recno = 0;
};

Table* TableOf(sqlite3_vtab* vtab) { return static_cast<Table*>(vtab); }
Cursor* CursorOf(sqlite3_vtab_cursor* cursor) { return static_cast<Cursor*>(cursor); }

int Failed(sqlite3_vtab* vtab, const char* message) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", message);
  return SQLITE_ERROR;
}

std::string Dequote(const std::string& s) {
  if (s.size() < 2 || (s[0] != '\'' && s[0] != '"') || s.back() != s[0]) return s;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    out += s[i];
    if (s[i] == s[0] && s[i + 1] == s[0]) ++i;
  }
  return out;
}

const char* SqlType(char type) {
  switch (type) {
    case 'N':
    case 'F': return "REAL";
    case 'L': return "INTEGER";
    default: return "TEXT";
  }
}

std::string Declaration(const Header& h) {
  std::string sql = "CREATE TABLE x(";
  for (size_t i = 0; i < h.fields.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += "\"" + h.fields[i].name + "\" " + SqlType(h.fields[i].type);
  }
  return sql + ")";
}

// ---- Values in and out ----------------------------------------------

Value FromSqlite(const Table& t, const Field& f, sqlite3_value* v) {
  Value out;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return out;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      if (f.type != 'C') {
        out.kind = Value::Kind::Number;
        out.number = sqlite3_value_double(v);
        return out;
      }
      break;
    default:
      break;
  }
  out.kind = Value::Kind::Text;
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  out.text.assign(text != nullptr ? text : "", sqlite3_value_bytes(v));
  if (f.type == 'C') out.text = t.code_page->FromUtf8(out.text);
  return out;
}

void EncodeInto(const Table& t, const Field& f, sqlite3_value* v, std::string* record) {
  std::string bytes;
  std::string fault = EncodeField(f, FromSqlite(t, f, v), &bytes);
  if (!fault.empty()) t.file->Fail(fault);
  record->replace(f.offset, f.length, bytes);
}

// ---- Reading: the index walk and the chunked scan ---------------------

// The next live record the index names, copied into the cursor; false at
// the end. Records past the statement's start are not this statement's.
bool NextFromIndex(Cursor* c) {
  IndexWalk& w = c->walk;
  while (w.next < w.records.size()) {
    const uint32_t r = w.records[w.next++];
    if (r >= c->end) continue;
    c->table->cache.Read(*c->table->file, r, &c->one);
    if (c->one[0] == kDeleted) continue;
    c->record = c->one.data();
    c->recno = r;
    return true;
  }
  return false;
}

// The next live record of the scan, in place in its chunk; false at the
// end, where a writing statement learns how many live records there were.
bool NextFromScan(Cursor* c) {
  ChunkedScan& s = c->scan;
  const Header& h = c->table->file->GetHeader();
  while (s.next < s.end) {
    if (s.next < s.chunk_first || s.next >= s.chunk_first + s.chunk_count) {
      const uint32_t per_chunk = std::max<uint32_t>(1, kScanChunkBytes / h.record_length);
      s.chunk_first = s.next;
      s.chunk_count = std::min(per_chunk, s.end - s.next);
      c->table->file->Read(s.chunk_first, s.chunk_count, &s.chunk);
    }
    const char* record = s.chunk.data() + size_t{s.next - s.chunk_first} * h.record_length;
    const uint32_t r = s.next++;
    if (record[0] == kDeleted) continue;
    ++s.live_seen;
    c->record = record;
    c->recno = r;
    return true;
  }
  if (c->table->writing) c->table->live_in_full_scan = s.live_seen;
  return false;
}

void Advance(Cursor* c) {
  c->eof = !(c->by_index ? NextFromIndex(c) : NextFromScan(c));
}

// Narrows the cursor to what the index names for the constraints; false
// when it cannot, and the cursor scans.
bool UseIndex(Cursor* c, const char* idx_str, int argc, sqlite3_value** argv) {
  Table* t = c->table;
  if (t->plan != idx_str) {
    t->constraints = DecodeConstraints(idx_str);
    t->plan = idx_str;
  }
  if (t->constraints.empty() || static_cast<int>(t->constraints.size()) != argc) return false;
  if (!KeyRanges(t->file->GetHeader(), *t->code_page, t->constraints, argv, &c->ranges))
    return true;  // a constraint no value meets: no rows at all
  if (!t->found_for.empty() && t->found_for == c->ranges) {
    c->walk.records = t->found;
    return true;
  }
  if (!t->index->Find(*t->file, c->ranges, &c->walk.records)) return false;
  t->found_for = c->ranges;
  t->found = c->walk.records;
  return true;
}

// ---- Module methods --------------------------------------------------

// What the connection gives the module: the data folder, and how long a
// lock is waited for.
struct ModuleAux {
  std::string folder;
  const LockPatience* patience;
};

// xCreate, xConnect: opens the file named by the one argument and declares
// its columns; the file is only read (its header), never written.
int Create(sqlite3* db, void* aux, int argc, const char* const* argv,
           sqlite3_vtab** out, char** error) {
  const ModuleAux& module = *static_cast<const ModuleAux*>(aux);
  try {
    if (argc != 4) throw EDatabaseError("dbf tables take one argument: the file name");
    auto table = std::make_unique<Table>();
    std::memset(static_cast<sqlite3_vtab*>(table.get()), 0, sizeof(sqlite3_vtab));
    table->file = File::Open(module.folder + Dequote(argv[3]), module.patience);
    table->index = std::make_unique<Index>(IndexPath(table->file->Path()));
    table->file->LockShared();
    table->declared = table->file->GetHeader();
    table->file->ReleaseShared();
    table->code_page = &CodePage::ForLanguageDriver(table->declared.language_driver);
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
int Filter(sqlite3_vtab_cursor* cursor, int idx_num, const char* idx_str,
           int argc, sqlite3_value** argv) {
  Cursor* c = CursorOf(cursor);
  Table* t = c->table;
  try {
    if (!c->locked) {
      t->AcquireShared();
      c->locked = true;
    }
    c->end = t->file->GetHeader().record_count;
    c->walk.records.clear();
    c->walk.next = 0;
    c->scan.next = c->scan.chunk_first = c->scan.chunk_count = 0;
    c->scan.live_seen = 0;
    c->scan.end = c->end;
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
  const Table& t = *c->table;
  const Field& f = t.file->GetHeader().fields[i];
  Value v;
  std::string fault = DecodeField(f, c->record + f.offset, &v);
  if (!fault.empty()) {
    std::string message = t.file->Path() + ": record " + std::to_string(c->recno + 1) + ": " + fault;
    sqlite3_result_error(ctx, message.c_str(), -1);
    return SQLITE_ERROR;
  }
  switch (v.kind) {
    case Value::Kind::Null:
      sqlite3_result_null(ctx);
      break;
    case Value::Kind::Number:
      if (f.type == 'L') sqlite3_result_int(ctx, static_cast<int>(v.number));
      else sqlite3_result_double(ctx, v.number);
      break;
    case Value::Kind::Text: {
      std::string text = f.type == 'C' ? t.code_page->ToUtf8(v.text) : v.text;
      sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
  }
  return SQLITE_OK;
}

// xRowid: the record number, from 1.
int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = CursorOf(cursor)->recno + 1;
  return SQLITE_OK;
}

uint32_t RecordOf(const Table& t, sqlite3_value* rowid) {
  sqlite3_int64 r = sqlite3_value_int64(rowid);
  if (r < 1 || r > t.file->GetHeader().record_count)
    t.file->Fail("no record " + std::to_string(r));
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

void Update(Table* t, uint32_t recno, sqlite3_value** values) {
  const Header& h = t->file->GetHeader();
  std::string before, after;
  t->file->Read(recno, 1, &before);
  after = before;
  for (size_t i = 0; i < h.fields.size(); ++i)
    if (!sqlite3_value_nochange(values[i])) EncodeInto(*t, h.fields[i], values[i], &after);
  if (after == before) return;
  t->index->Changed(h, recno, before, after);  // first: even a write cut short counts
  t->file->Rewrite(recno, after);
  t->changed = true;
}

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
        t->file->Fail("a new row cannot choose its record number");
      Insert(t, argv + 2, rowid);
    } else {
      if (sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]))
        t->file->Fail("record numbers cannot change");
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
// file is cut back to its header instead of keeping deleted records, so
// that fill-and-clear cycles never make it grow. Every writing statement,
// even one that finds nothing to delete, also cuts what a write killed
// halfway left past the counted records.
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
    if (t->file->CutLeftovers()) t->changed = true;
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

int RegisterModule(sqlite3* db, const std::string& folder, const LockPatience* patience) {
  return sqlite3_create_module_v2(db, "dbf", &kModule, new ModuleAux{folder, patience},
                                  [](void* p) { delete static_cast<ModuleAux*>(p); });
}

}  // namespace dbf
