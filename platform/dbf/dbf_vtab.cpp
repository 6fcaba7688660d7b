/*
 * Lets SQLite read and write a DBF file as a virtual table. BestIndex hands the equality columns
 * as text to Filter, which locks the file and chooses between rows named by the index and a full
 * scan; Advance then finds each live record, and Column decodes its fields. A write runs through
 * Begin, UpdateRow, Sync and then Commit or Rollback, under one exclusive lock. Table holds what
 * its cursors share: the file, the index, recently read records and the state of the write.
 * Methods that lock, scan or write turn exceptions into SQLite error codes, because SQLite is C
 * code.
 */
#include "platform/dbf/dbf_vtab.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/dbf/code_page.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_index.h"
#include "platform/exception.h"

namespace dbf {
namespace {

constexpr size_t kScanChunkBytes = 256 * 1024;
constexpr int kMaxIndexedConstraints = 8;
constexpr size_t kRecentRecords = 4096;

struct Table : sqlite3_vtab {
  std::unique_ptr<File> file;
  const CodePage* code_page = nullptr;
  Header declared;  // the layout SQLite knows the table by
  Index index;

  // The statement that writes, from xBegin to xCommit or xRollback.
  bool writing = false;
  bool changed = false;
  bool inserted = false;
  // Record numbers queued by UpdateRow. They reach the file only in Sync.
  std::vector<uint32_t> pending_deletes;
  // Live records counted by the latest scan that ran to its end during this write, or -1 if none
  // did. Sync compares it with the number of deletions.
  int64_t live_in_full_scan = -1;

  // Records read through the index while the current lock lasts: the
  // correlated subqueries of one statement read the same voucher's records
  // again and again. Any write, and any new lock, forgets them.
  std::unordered_map<uint32_t, std::string> recent;

  // Every statement first sees whether the file is still the one SQLite
  // was told about, and whether the index still describes it.
  void AfterFirstLock() {
    recent.clear();
    // SQLite refers to columns by their position in `declared`, so with another layout a column
    // number could mean a different field.
    if (!SameLayout(declared, file->GetHeader()))
      file->Fail("the table's columns changed while the program had it open");
    index.Check(file->GetStamp());
  }

  void ReadRecord(uint32_t recno, std::string* out) {
    auto it = recent.find(recno);
    if (it != recent.end()) {
      *out = it->second;
      return;
    }
    file->Read(recno, 1, out);
    // The whole map is emptied at the limit, which bounds memory without tracking which record was
    // used last.
    if (recent.size() >= kRecentRecords) recent.clear();
    recent.emplace(recno, *out);
  }

  void AcquireShared() { Acquire(false); }
  void AcquireExclusive() { Acquire(true); }

  void Acquire(bool exclusive) {
    const bool first = !file->Locked();
    if (exclusive) file->LockExclusive();
    else file->LockShared();
    // A nested lock skips the checks and keeps `recent`, so the cursors of one statement can share
    // records already read.
    if (!first) return;
    try {
      AfterFirstLock();
    } catch (...) {
      // The caller notes that it holds the lock only after this function returns, so on a failed
      // check nobody else would release it.
      if (exclusive) file->ReleaseExclusive();
      else file->ReleaseShared();
      throw;
    }
  }

  void EndStatement() {
    if (!writing) return;
    // Cleared before the release, so that a second call does nothing, even if the release throws.
    writing = false;
    pending_deletes.clear();
    file->ReleaseExclusive();
    // Adopts the stamp our own write left behind. Otherwise the next first lock would take it for
    // a foreign change and clear the index.
    index.Follow(file->GetStamp());
  }
};

struct Cursor : sqlite3_vtab_cursor {
  Table* table = nullptr;
  bool locked = false;
  bool eof = true;
  // Either the rows an index names, or a scan of [next, end).
  bool by_index = false;
  // A copy of the index's list, because an update in the same statement can alter the original
  // while this cursor walks it.
  std::vector<uint32_t> rows;
  size_t next_row = 0;
  uint32_t next = 0;
  uint32_t end = 0;
  bool full_scan = false;
  int64_t live_seen = 0;
  std::string chunk;
  uint32_t chunk_first = 0;
  uint32_t chunk_count = 0;
  // Holds its own copy of a record read by number, so `record` stays good when Table::recent is
  // cleared.
  std::string one;
  // Points into `chunk` or `one`, and is valid until the cursor moves or is filtered again.
  const char* record = nullptr;
  uint32_t recno = 0;
};

Table* TableOf(sqlite3_vtab* vtab) { return static_cast<Table*>(vtab); }
Cursor* CursorOf(sqlite3_vtab_cursor* cursor) { return static_cast<Cursor*>(cursor); }

int Failed(sqlite3_vtab* vtab, const char* message) {
  sqlite3_free(vtab->zErrMsg);
  // The "%s" keeps percent signs in a message, such as those of a file name, from being read as
  // formats.
  vtab->zErrMsg = sqlite3_mprintf("%s", message);
  return SQLITE_ERROR;
}

// Strips matching outer quotes and halves doubled ones inside: 'a''b' becomes a'b. Text without a
// matching pair comes back unchanged.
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

// Columns are declared in the order of the header's fields, and the rest of the code relies on it
// by using SQLite's column number as an index into `fields`. Two fields ID (N) and NAME (C) give
// CREATE TABLE x("ID" REAL, "NAME" TEXT).
std::string Declaration(const Header& h) {
  std::string sql = "CREATE TABLE x(";
  for (size_t i = 0; i < h.fields.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += "\"" + h.fields[i].name + "\" " + SqlType(h.fields[i].type);
  }
  return sql + ")";
}

// ---- Values in and out ----------------------------------------------

enum class KeyResult { kKey, kNoMatch, kUnknown };

// The index key that every record equal to `value` in SQLite's eyes has,
// with the column's affinity applied as SQLite applies it.
KeyResult ValueKey(const Table& t, const Field& f, sqlite3_value* value,
                   std::string* key) {
  // Equality with NULL is never true, so the answer is no rows; kUnknown, by contrast, sends the
  // caller to a full scan.
  if (sqlite3_value_type(value) == SQLITE_NULL) return KeyResult::kNoMatch;
  if (f.type == 'N' || f.type == 'F' || f.type == 'L') {
    // sqlite3_value_numeric_type may convert the value it is given, so it works on a copy and
    // SQLite's argument keeps its type.
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> copy(
        sqlite3_value_dup(value), sqlite3_value_free);
    if (!copy) return KeyResult::kUnknown;
    int type = sqlite3_value_numeric_type(copy.get());
    // Text such as 'abc' stays text under numeric affinity and equals no number, while '12'
    // becomes 12 and goes on to form a key.
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return KeyResult::kNoMatch;
    double v = sqlite3_value_double(copy.get());
    if (f.type != 'L') *key = NumberKey(v);
    else if (v == 1 || v == 0) *key = v == 1 ? "T" : "F";
    else return KeyResult::kNoMatch;
    return KeyResult::kKey;
  }
  if (f.type != 'C' && f.type != 'D') return KeyResult::kUnknown;
  // A blob never equals text in SQLite, and these columns yield only text or NULL.
  if (sqlite3_value_type(value) == SQLITE_BLOB) return KeyResult::kNoMatch;
  // A number compared with a text column is turned into text here, so 5 looks for "5".
  std::string text(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                   sqlite3_value_bytes(value));
  if (f.type == 'C') {
    // A "?" may stand for a byte the code page has no character for.
    if (text.find('?') != std::string::npos) return KeyResult::kUnknown;
    text = t.code_page->FromUtf8(text);
  }
  // FieldKey reads f.length bytes, so the text is padded with blanks to be long enough. Text
  // longer than the field cannot be stored in it and matches nothing; the size test is needed
  // because FieldKey would see only its first f.length bytes.
  if (!FieldKey(f, (text + std::string(f.length, ' ')).c_str(), key) ||
      text.size() > static_cast<size_t>(f.length))
    return KeyResult::kNoMatch;
  return KeyResult::kKey;
}

Value FromSqlite(const Table& t, const Field& f, sqlite3_value* v) {
  Value out;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return out;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      // Numbers bound for a character column go on as text, in the form SQLite gives them; other
      // columns receive the number itself.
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
  // The text must be fetched before its byte count, since sqlite3_value_text may convert the value
  // and so change the length.
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  out.text.assign(text != nullptr ? text : "", sqlite3_value_bytes(v));
  if (f.type == 'C') out.text = t.code_page->FromUtf8(out.text);
  return out;
}

void EncodeInto(const Table& t, const Field& f, sqlite3_value* v, std::string* record) {
  std::string bytes;
  std::string fault = EncodeField(f, FromSqlite(t, f, v), &bytes);
  if (!fault.empty()) t.file->Fail(fault);
  // The offsets of later fields hold only if `bytes` is exactly f.length long.
  record->replace(f.offset, f.length, bytes);
}

// ---- Reading ---------------------------------------------------------

void NoteFullScan(Table* t, int64_t live) {
  if (t->writing) t->live_in_full_scan = live;
}

// Moves to the next live record, or to the end.
void Advance(Cursor* c) {
  const File& file = *c->table->file;
  const Header& h = file.GetHeader();
  while (true) {
    if (c->by_index) {
      if (c->next_row >= c->rows.size()) break;
      uint32_t r = c->rows[c->next_row++];
      // Skips records beyond the count taken in Filter, just as the scan stops there.
      if (r >= c->end) continue;
      c->table->ReadRecord(r, &c->one);
      // The index keeps postings of deleted records, so the deletion mark has to be read from the
      // record itself.
      if (c->one[0] == kDeleted) continue;
      c->record = c->one.data();
      c->recno = r;
      return;
    }
    if (c->next >= c->end) {
      // Reported only at the very end, so a scan that stops early never passes for a count of all
      // live records.
      if (c->full_scan) NoteFullScan(c->table, c->live_seen);
      break;
    }
    if (c->next < c->chunk_first || c->next >= c->chunk_first + c->chunk_count) {
      // With 100-byte records, 262144 / 100 gives 2621 records a read; the last read is cut to
      // what remains before `end`.
      uint32_t per_chunk = std::max<uint32_t>(1, kScanChunkBytes / h.record_length);
      c->chunk_first = c->next;
      c->chunk_count = std::min(per_chunk, c->end - c->next);
      file.Read(c->chunk_first, c->chunk_count, &c->chunk);
    }
    const char* record =
        c->chunk.data() + size_t{c->next - c->chunk_first} * h.record_length;
    uint32_t r = c->next++;
    if (record[0] == kDeleted) continue;
    // Counts each live record, whether or not it meets the statement's conditions, which SQLite
    // tests afterwards.
    ++c->live_seen;
    c->record = record;
    c->recno = r;
    return;
  }
  c->eof = true;
}

// Reads the list BestIndex writes: "2,5," gives {2, 5}. The final comma leaves an empty rest,
// which ends the loop; a null list gives no columns.
std::vector<int> ParseColumns(const char* list) {
  std::vector<int> columns;
  for (const char* p = list; p != nullptr && *p != '\0';) {
    columns.push_back(std::atoi(p));
    p = std::strchr(p, ',');
    if (p != nullptr) ++p;
  }
  return columns;
}

// Narrows the cursor to the records the index gives for the smallest of
// the equality constraints. False when the index cannot answer.
bool UseIndex(Cursor* c, const std::vector<int>& columns, sqlite3_value** argv) {
  if (columns.empty()) return false;
  Table* t = c->table;
  const Header& h = t->file->GetHeader();
  std::vector<std::string> keys(columns.size());
  for (size_t j = 0; j < columns.size(); ++j) {
    KeyResult r = ValueKey(*t, h.fields[columns[j]], argv[j], &keys[j]);
    // One value without a certain key gives up the index for all the constraints, and the full
    // scan leaves the comparing to SQLite.
    if (r == KeyResult::kUnknown) return false;
    if (r == KeyResult::kNoMatch) {
      c->by_index = true;  // equality with nothing: no rows at all
      return true;
    }
  }
  // Must come before Find, which returns an empty list for a column that is not built and so would
  // hide matching rows.
  t->index.Build(*t->file, columns);
  const std::vector<uint32_t>* best = nullptr;
  for (size_t j = 0; j < columns.size(); ++j) {
    const std::vector<uint32_t>& rows = t->index.Find(columns[j], keys[j]);
    // With lists of 40 and 3 records, the 3 are read, and SQLite tests the other condition on
    // them.
    if (best == nullptr || rows.size() < best->size()) best = &rows;
  }
  c->rows = *best;
  c->by_index = true;
  return true;
}

// ---- Module methods --------------------------------------------------

int Create(sqlite3* db, void* aux, int argc, const char* const* argv,
           sqlite3_vtab** out, char** error) {
  const std::string& folder = *static_cast<const std::string*>(aux);
  try {
    // SQLite passes the module, database and table names first, so four arguments mean exactly one
    // of the user's own.
    if (argc != 4) throw EDatabaseError("dbf tables take one argument: the file name");
    auto table = std::make_unique<Table>();
    // Failed frees zErrMsg before setting it, so it must start as null. The cast limits the
    // clearing to SQLite's base part and spares the C++ members.
    std::memset(static_cast<sqlite3_vtab*>(table.get()), 0, sizeof(sqlite3_vtab));
    table->file = File::Open(folder + Dequote(argv[3]));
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

int Disconnect(sqlite3_vtab* vtab) {
  delete TableOf(vtab);
  return SQLITE_OK;
}

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  std::string columns;
  int k = 0;
  // Equalities past the limit get no argvIndex, so SQLite tests them alone.
  for (int i = 0; i < info->nConstraint && k < kMaxIndexedConstraints; ++i) {
    const auto& c = info->aConstraint[i];
    // A negative column is the rowid, which the index does not hold.
    if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn < 0) continue;
    // Arguments count from 1, in the order the columns are added to the list, so argv[j] in Filter
    // belongs to the j-th column of idxStr.
    info->aConstraintUsage[i].argvIndex = ++k;
    info->aConstraintUsage[i].omit = 0;  // SQLite checks again: the index is a hint
    columns += std::to_string(c.iColumn) + ",";
  }
  // Uses the record count from when the table was connected, with a floor of 1000, so a table that
  // was empty then is not taken for a free scan.
  const double rows = std::max<double>(1000, TableOf(vtab)->declared.record_count);
  if (k == 0) {
    info->idxNum = 0;
    info->estimatedCost = 1000000 + rows;
    info->estimatedRows = static_cast<sqlite3_int64>(rows);
    return SQLITE_OK;
  }
  info->idxNum = 1;
  // SQLite releases this with sqlite3_free because of needToFreeIdxStr, so it must come from
  // SQLite's allocator.
  info->idxStr = sqlite3_mprintf("%s", columns.c_str());
  info->needToFreeIdxStr = 1;
  // One equality costs 10 and two cost 5, against more than a million for a scan, so the planner
  // favours plans that supply more equalities.
  info->estimatedCost = 10.0 / k;
  info->estimatedRows = 4;
  return SQLITE_OK;
}

int Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
  auto* c = new Cursor;
  std::memset(static_cast<sqlite3_vtab_cursor*>(c), 0, sizeof(sqlite3_vtab_cursor));
  c->table = TableOf(vtab);
  *out = c;
  return SQLITE_OK;
}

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

int Filter(sqlite3_vtab_cursor* cursor, int idx_num, const char* idx_str,
           int argc, sqlite3_value** argv) {
  Cursor* c = CursorOf(cursor);
  Table* t = c->table;
  try {
    // SQLite may filter one cursor many times, as in a join. The lock is taken once and kept until
    // Close.
    if (!c->locked) {
      t->AcquireShared();
      c->locked = true;
    }
    c->eof = false;
    c->by_index = false;
    c->full_scan = false;
    c->rows.clear();
    c->next_row = 0;
    c->next = 0;
    c->live_seen = 0;
    // Forces a fresh read, so that rows from an earlier pass are not served again.
    c->chunk_count = 0;
    // Fixed for this pass: records appended meanwhile are not visited, so a statement that inserts
    // into the table it reads from comes to an end.
    c->end = t->file->GetHeader().record_count;
    std::vector<int> columns = ParseColumns(idx_num == 1 ? idx_str : nullptr);
    // Without one value for each column, the keys cannot be formed.
    if (columns.empty() || static_cast<int>(columns.size()) != argc ||
        !UseIndex(c, columns, argv))
      c->full_scan = true;  // SQLite checks the constraints on every row
    Advance(c);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    // After a failure the cursor stands at its end, so no half-read record is offered.
    c->eof = true;
    return Failed(t, e.what());
  }
}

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

int Eof(sqlite3_vtab_cursor* cursor) { return CursorOf(cursor)->eof; }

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
      // SQLITE_TRANSIENT makes SQLite copy the text, which dies with this block.
      sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
  }
  return SQLITE_OK;
}

// Rowids start at 1 and record numbers at 0; RecordOf turns them back. Deleted records keep their
// numbers, so rowids can have gaps.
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
  // The blank fill also sets the first byte, the deletion mark, to the value of a live record.
  std::string record(h.record_length, ' ');
  // All fields are encoded before the append, so a value that does not fit fails without leaving a
  // partial record.
  for (size_t i = 0; i < h.fields.size(); ++i) EncodeInto(*t, h.fields[i], values[i], &record);
  uint32_t recno = t->file->Append(record);
  t->index.Added(h, recno, record);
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
  // An update that changes no bytes writes nothing and does not set `changed`, so by itself it
  // does not make Sync touch the file.
  if (after == before) return;
  t->file->Rewrite(recno, after);
  t->index.Changed(h, recno, before, after);
  t->changed = true;
}

int UpdateRow(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  Table* t = TableOf(vtab);
  t->recent.clear();
  try {
    // SQLite signals the operation by its arguments: one alone is a delete, a NULL first is an
    // insert, and otherwise argv[0] and argv[1] are the old and new rowids. Column values start at
    // argv[2].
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

int Begin(sqlite3_vtab* vtab) {
  Table* t = TableOf(vtab);
  try {
    if (t->writing) return SQLITE_OK;
    t->AcquireExclusive();
    // Set only once the lock is held, so that after a failed Begin, EndStatement does not release
    // a lock never taken.
    t->writing = true;
    t->changed = t->inserted = false;
    t->pending_deletes.clear();
    t->live_in_full_scan = -1;
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return Failed(vtab, e.what());
  }
}

// Deletions wait for the end of the statement: when they take every live
// record, the file is cut back to its header instead of keeping deleted
// records, so that fill-and-clear cycles never make it grow.
int Sync(sqlite3_vtab* vtab) {
  Table* t = TableOf(vtab);
  try {
    if (!t->writing) return SQLITE_OK;
    t->recent.clear();
    std::vector<uint32_t>& doomed = t->pending_deletes;
    if (!doomed.empty()) {
      // With 3 live records in the scan, 3 deletions empty the file, while 2 only mark records. An
      // insert rules this out, because the new record may be missing from the count and would be
      // lost.
      if (!t->inserted && t->live_in_full_scan == static_cast<int64_t>(doomed.size())) {
        t->file->Empty();
        // Record numbers start again from 0, so the old postings would name the wrong records.
        t->index.Clear();
      } else {
        // The index needs no change: the records keep their numbers, and Advance skips the marked
        // ones.
        t->file->MarkDeleted(doomed);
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

int Commit(sqlite3_vtab* vtab) {
  try {
    TableOf(vtab)->EndStatement();
  } catch (const std::exception& e) {
    return Failed(vtab, e.what());
  }
  return SQLITE_OK;
}

int Rollback(sqlite3_vtab* vtab) {
  Table* t = TableOf(vtab);
  try {
    // No transactions: rows already written stay, and the header says so.
    if (t->writing && t->changed) t->file->Touch();
  } catch (const std::exception&) {
  }
  // Ends the write as a commit does; deletions still waiting in the queue are dropped there and
  // never reach the file.
  return Commit(vtab);
}

// Create serves both creating and connecting, since either way it opens an existing file and
// declares its columns.
const sqlite3_module kModule = {
    1,           // iVersion
    Create,      // xCreate
    Create,      // xConnect
    BestIndex,   // xBestIndex
    Disconnect,  // xDisconnect
    Disconnect,  // xDestroy
    Open,        // xOpen
    Close,       // xClose
    Filter,      // xFilter
    Next,        // xNext
    Eof,         // xEof
    Column,      // xColumn
    Rowid,       // xRowid
    UpdateRow,   // xUpdate
    Begin,       // xBegin
    Sync,        // xSync
    Commit,      // xCommit
    Rollback,    // xRollback
    nullptr,     // xFindFunction
    nullptr,     // xRename
    nullptr,     // xSavepoint
    nullptr,     // xRelease
    nullptr,     // xRollbackTo
    nullptr,     // xShadowName
};

}  // namespace

// SQLite owns the copied string and frees it through the last argument, also when registration
// fails. Create joins the folder and the file name directly, so the folder must end with its
// separator.
int RegisterModule(sqlite3* db, const std::string& folder) {
  return sqlite3_create_module_v2(db, "dbf", &kModule, new std::string(folder),
                                  [](void* p) { delete static_cast<std::string*>(p); });
}

}  // namespace dbf
