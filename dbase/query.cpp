// DbQuery: one statement on the shared connection. Open reads the whole
// result at once, so that it stays as it was while later statements change
// the tables, and so that no file lock outlives the call. The result is
// kept packed (a selection of every voucher of a large table would
// otherwise take hundreds of bytes a value); the row at hand is unpacked
// as the position moves.
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "dbase/db.h"
#include "dbase/sql_text.h"
#include "dbase/layer.h"

namespace vandrel::dbase {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

enum Tag : char { kNull, kInteger, kFloat, kWholeFloat, kText };

void PutVarint(uint64_t v, std::string* out) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

uint64_t GetVarint(const std::string& in, size_t* at) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = static_cast<uint8_t>(in[(*at)++]);
    v |= uint64_t{b & 0x7Fu} << shift;
    if (b < 0x80) return v;
  }
}

uint64_t ZigZag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Appends column i of the current row: numbers that are whole take a few
// bytes, and still read back as the float they were.
void PackColumn(sqlite3_stmt* stmt, int i, std::string* out) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      out->push_back(kInteger);
      PutVarint(ZigZag(sqlite3_column_int64(stmt, i)), out);
      return;
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(stmt, i);
      if (std::fabs(v) < 9007199254740992.0 && v == std::trunc(v) && !std::signbit(v)) {
        out->push_back(kWholeFloat);
        PutVarint(static_cast<uint64_t>(v), out);
      } else {
        out->push_back(kFloat);
        out->append(reinterpret_cast<const char*>(&v), sizeof v);
      }
      return;
    }
    case SQLITE_NULL: out->push_back(kNull); return;
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      const int n = sqlite3_column_bytes(stmt, i);
      out->push_back(kText);
      PutVarint(static_cast<uint64_t>(n), out);
      out->append(text != nullptr ? text : "", n);
    }
  }
}

DbField UnpackValue(const std::string& in, size_t* at) {
  switch (in[(*at)++]) {
    case kInteger: return DbField::Integer(UnZigZag(GetVarint(in, at)));
    case kWholeFloat: return DbField::Float(static_cast<double>(GetVarint(in, at)));
    case kFloat: {
      double v;
      std::memcpy(&v, &in[*at], sizeof v);
      *at += sizeof v;
      return DbField::Float(v);
    }
    case kText: {
      const size_t n = GetVarint(in, at);
      *at += n;
      return DbField::Text(in.substr(*at - n, n));
    }
    default: return DbField::Null();
  }
}

void Bind(sqlite3_stmt* stmt, const std::vector<DbParameter>& params) {
  for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    const DbParameter* p = nullptr;
    for (const DbParameter& candidate : params)
      if (name != nullptr && dbase::SameName(candidate.Name(), name + 1)) p = &candidate;
    if (p == nullptr) continue;  // stays NULL
    const DbField& v = p->Value();
    switch (v.GetKind()) {
      case DbField::Kind::Null: sqlite3_bind_null(stmt, i); break;
      case DbField::Kind::Integer: sqlite3_bind_int64(stmt, i, v.AsInteger()); break;
      case DbField::Kind::Float: sqlite3_bind_double(stmt, i, v.AsFloat()); break;
      case DbField::Kind::Text: {
        std::string text = v.AsString();
        sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
    }
  }
}

[[noreturn]] void Fail(sqlite3_stmt* stmt) {
  throw EDatabaseError(sqlite3_errmsg(sqlite3_db_handle(stmt)));
}

}  // namespace

struct DbQuery::Impl {
  explicit Impl(DbConnection& c) : connection(c) {}
  DbConnection& connection;
  std::string sql;
  std::vector<DbParameter> params;
  std::vector<std::string> columns;
  std::string packed;  // every row, one after the other
  size_t rows = 0;
  size_t current = 0;
  size_t next_at = 0;           // where the row after the current one starts
  std::vector<DbField> fields;  // the current row, unpacked
  bool active = false;

  // Kept by the connection, and reset once run, so that no cursor (and
  // no file lock) outlives the call.
  Statement Prepare() {
    Statement stmt(connection.PrepareKept(sql), sqlite3_reset);
    Bind(stmt.get(), params);
    return stmt;
  }

  // Moves to row `index`, which starts at `at`.
  void MoveTo(size_t index, size_t at) {
    current = index;
    fields.clear();
    if (current >= rows) return;
    for (size_t i = 0; i < columns.size(); ++i) fields.push_back(UnpackValue(packed, &at));
    next_at = at;
  }

  const DbField& At(size_t column) const {
    static const DbField kNull;
    if (!active) throw EDatabaseError("Cannot perform this operation on a closed dataset");
    return current < rows ? fields[column] : kNull;
  }
};

DbQuery::DbQuery(DbConnection& connection) : impl_(new Impl(connection)) {}

DbQuery::~DbQuery() = default;

void DbQuery::SetSQL(const std::string& sql) {
  Close();
  impl_->sql = sql;
  impl_->params.clear();
  for (const std::string& name : dbase::ParameterNames(sql)) {
    DbParameter p;
    p.name_ = name;
    impl_->params.push_back(p);
  }
}

DbParameter& DbQuery::ParamByName(const std::string& name) {
  for (DbParameter& p : impl_->params)
    if (dbase::SameName(p.name_, name)) return p;
  throw EDatabaseError("Parameter '" + name + "' not found");
}

void DbQuery::Open() {
  Close();
  Statement stmt = impl_->Prepare();
  const int n = sqlite3_column_count(stmt.get());
  if (n == 0) throw EDatabaseError("The statement returns no result set; run it with ExecSQL.");
  std::vector<std::string> columns;
  for (int i = 0; i < n; ++i) columns.push_back(sqlite3_column_name(stmt.get(), i));
  std::string packed;
  size_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    for (int i = 0; i < n; ++i) PackColumn(stmt.get(), i, &packed);
    ++rows;
  }
  if (rc != SQLITE_DONE) Fail(stmt.get());
  impl_->columns = std::move(columns);
  impl_->packed = std::move(packed);
  impl_->packed.shrink_to_fit();
  impl_->rows = rows;
  impl_->MoveTo(0, 0);
  impl_->active = true;
}

int DbQuery::ExecSQL() {
  Close();
  Statement stmt = impl_->Prepare();
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) Fail(stmt.get());
  if (sqlite3_stmt_readonly(stmt.get())) return 0;
  return sqlite3_changes(sqlite3_db_handle(stmt.get()));
}

void DbQuery::Close() {
  impl_->active = false;
  impl_->packed.clear();
  impl_->rows = 0;
  impl_->columns.clear();
  impl_->fields.clear();
  impl_->current = 0;
}

int DbQuery::RecordCount() const { return static_cast<int>(impl_->rows); }

void DbQuery::First() { impl_->MoveTo(0, 0); }

void DbQuery::Next() {
  if (impl_->current < impl_->rows) impl_->MoveTo(impl_->current + 1, impl_->next_at);
}

bool DbQuery::Eof() const { return impl_->current >= impl_->rows; }

const DbField& DbQuery::FieldByName(const std::string& name) const {
  for (size_t i = 0; i < impl_->columns.size(); ++i)
    if (dbase::SameName(impl_->columns[i], name)) return impl_->At(i);
  throw EDatabaseError("Field '" + name + "' not found");
}

const DbField& DbQuery::Fields(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= impl_->columns.size())
    throw EDatabaseError("Field index out of range: " + std::to_string(index));
  return impl_->At(index);
}

}  // namespace vandrel::dbase
