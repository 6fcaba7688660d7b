// TQuery: one statement on the shared connection. Open reads the whole
// result at once, so that it stays as it was while later statements change
// the tables, and so that no file lock outlives the call.
#include <sqlite3.h>

#include <memory>

#include "platform/db.h"
#include "platform/dbf/sql_text.h"

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// Keeps the type SQLite reports for each value, not the declared type of the column. Blobs take
// the default branch and become text, byte for byte.
TField ColumnValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return TField::Integer(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return TField::Float(sqlite3_column_double(stmt, i));
    case SQLITE_NULL: return TField::Null();
    default: {
      // The text is fetched in its own statement because the byte count must be asked for after
      // any conversion.
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return TField::Text(std::string(text != nullptr ? text : "", sqlite3_column_bytes(stmt, i)));
    }
  }
}

void Bind(sqlite3_stmt* stmt, const std::vector<TParameter>& params) {
  // SQLite numbers parameters from 1.
  for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    const TParameter* p = nullptr;
    for (const TParameter& candidate : params)
      if (name != nullptr && dbf::SameName(candidate.Name(), name + 1)) p = &candidate;
    if (p == nullptr) continue;  // stays NULL
    const TField& v = p->Value();
    switch (v.GetKind()) {
      case TField::Kind::Null: sqlite3_bind_null(stmt, i); break;
      case TField::Kind::Integer: sqlite3_bind_int64(stmt, i, v.AsInteger()); break;
      case TField::Kind::Float: sqlite3_bind_double(stmt, i, v.AsFloat()); break;
      case TField::Kind::Text: {
        std::string text = v.AsString();
        // SQLite must copy the text, since the local string is gone before the statement runs.
        sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
    }
  }
}

// The message belongs to the connection, not the statement, so this must run before another call
// on the connection replaces it.
[[noreturn]] void Fail(sqlite3_stmt* stmt) {
  throw EDatabaseError(sqlite3_errmsg(sqlite3_db_handle(stmt)));
}

}  // namespace

struct TQuery::Impl {
  explicit Impl(TConnection& c) : connection(c) {}
  // Only a reference, so the connection must outlive the query.
  TConnection& connection;
  std::string sql;
  std::vector<TParameter> params;
  std::vector<std::string> columns;
  std::vector<std::vector<TField>> rows;
  size_t current = 0;
  bool active = false;

  // Compiles and binds afresh for each run, so parameter values set since the last one take
  // effect. Destroying the result finalizes the statement, also when an exception is thrown.
  Statement Prepare() {
    Statement stmt(connection.Prepare(sql), sqlite3_finalize);
    Bind(stmt.get(), params);
    return stmt;
  }

  const TField& At(size_t column) const {
    static const TField kNull;
    if (!active) throw EDatabaseError("Cannot perform this operation on a closed dataset");
    // Past the last row, or in an empty result, a field reads as NULL instead of failing.
    return current < rows.size() ? rows[current][column] : kNull;
  }
};

TQuery::TQuery(TConnection& connection) : impl_(new Impl(connection)) {}

TQuery::~TQuery() = default;

void TQuery::SetSQL(const std::string& sql) {
  Close();
  impl_->sql = sql;
  // Values set for the previous statement are lost, even where a name occurs in both.
  impl_->params.clear();
  for (const std::string& name : dbf::ParameterNames(sql)) {
    TParameter p;
    p.name_ = name;
    impl_->params.push_back(p);
  }
}

// The reference points into the parameter list and is good until the next SetSQL.
TParameter& TQuery::ParamByName(const std::string& name) {
  for (TParameter& p : impl_->params)
    if (dbf::SameName(p.name_, name)) return p;
  throw EDatabaseError("Parameter '" + name + "' not found");
}

void TQuery::Open() {
  Close();
  Statement stmt = impl_->Prepare();
  const int n = sqlite3_column_count(stmt.get());
  if (n == 0) throw EDatabaseError("The statement returns no result set; run it with ExecSQL.");
  std::vector<std::string> columns;
  for (int i = 0; i < n; ++i) columns.push_back(sqlite3_column_name(stmt.get(), i));
  // Rows gather in local variables and move over only after the last step succeeds, so an error
  // midway leaves the query closed and empty, not partly filled.
  std::vector<std::vector<TField>> rows;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    std::vector<TField> row;
    row.reserve(n);
    for (int i = 0; i < n; ++i) row.push_back(ColumnValue(stmt.get(), i));
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) Fail(stmt.get());
  impl_->columns = std::move(columns);
  impl_->rows = std::move(rows);
  impl_->current = 0;
  impl_->active = true;
}

int TQuery::ExecSQL() {
  Close();
  Statement stmt = impl_->Prepare();
  int rc;
  // Rows a statement may return are discarded, but it must be stepped to its end for all its work
  // to be done.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) Fail(stmt.get());
  // sqlite3_changes still holds the count of an earlier write after a read-only statement, so that
  // case answers 0 itself.
  if (sqlite3_stmt_readonly(stmt.get())) return 0;
  return sqlite3_changes(sqlite3_db_handle(stmt.get()));
}

// The SQL and the parameter values stay, so Open can run the same statement again.
void TQuery::Close() {
  impl_->active = false;
  impl_->rows.clear();
  impl_->columns.clear();
  impl_->current = 0;
}

int TQuery::RecordCount() const { return static_cast<int>(impl_->rows.size()); }

void TQuery::First() { impl_->current = 0; }

void TQuery::Next() {
  // Stops one past the last row: with 3 rows, `current` goes from 0 to 3, where Eof turns true,
  // and further calls change nothing.
  if (impl_->current < impl_->rows.size()) ++impl_->current;
}

bool TQuery::Eof() const { return impl_->current >= impl_->rows.size(); }

// If two columns match the name, the leftmost wins. The reference is good only until the query is
// closed or run again.
const TField& TQuery::FieldByName(const std::string& name) const {
  for (size_t i = 0; i < impl_->columns.size(); ++i)
    if (dbf::SameName(impl_->columns[i], name)) return impl_->At(i);
  throw EDatabaseError("Field '" + name + "' not found");
}

const TField& TQuery::Fields(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= impl_->columns.size())
    throw EDatabaseError("Field index out of range: " + std::to_string(index));
  return impl_->At(index);
}
