// DbConnection: one in-memory SQLite database whose tables are the .dbf
// files of the data source, made known to SQLite the first time a
// statement names them.
#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "dbase/db.h"
#include "dbase/dbf_file.h"
#include "dbase/dbf_vtab.h"
#include "dbase/sql_text.h"
#include "dbase/sys_file.h"
#include "platform/code_page.h"
#include "dbase/layer.h"

namespace vandrel::dbase {

namespace {

// The value of `key` in "k1=v1;k2=v2", keys in any case.
std::string ConnectionValue(const std::string& text, const std::string& key) {
  // The first part whose key matches wins, and only its first '=' splits, so a value may itself
  // hold '='. With "Provider=x; Data Source = /t", the second part is trimmed on both sides of the
  // '=' and gives "/t". An absent key and an empty value both come back as "".
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    size_t eq = part.find('=');
    if (eq != std::string::npos && dbase::SameName(Trim(part.substr(0, eq)), key))
      return Trim(part.substr(eq + 1));
    // After the last part `end` is text.size(), so `start` goes one past it and ends the loop.
    start = end + 1;
  }
  return "";
}

// Doubles each quote inside the text, as SQL asks: O'Neil between single quotes becomes 'O''Neil'.
std::string Quoted(const std::string& s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote) out += c;
  }
  return out + quote;
}

// SQLite's "no such table: [schema.]name".
bool MissingTable(const std::string& message, std::string* name) {
  const std::string prefix = "no such table: ";
  if (message.compare(0, prefix.size(), prefix) != 0) return false;
  *name = message.substr(prefix.size());
  // The schema is dropped because Attach quotes the bare name: "no such table: main.FACT_E" yields
  // "FACT_E".
  for (const char* schema : {"main.", "temp."})
    if (name->compare(0, std::strlen(schema), schema) == 0) name->erase(0, std::strlen(schema));
  return !name->empty();
}

// The column of SQLite's "no such column: x" or "table T has no column
// named X", in capitals; empty for any other message.
std::string MissingColumn(const std::string& message) {
  std::string column;
  const std::string no_such = "no such column: ", no_named = " has no column named ";
  if (message.compare(0, no_such.size(), no_such) == 0) column = message.substr(no_such.size());
  else if (message.find(no_named) != std::string::npos)
    column = message.substr(message.find(no_named) + no_named.size());
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be where char is signed.
  for (char& c : column) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return column;
}

// Tells whether anything but semicolons and white space follows the first statement: "; " passes,
// "; select 2" does not. A null tail counts as blank.
bool IsBlankTail(const char* tail) {
  for (; tail != nullptr && *tail != '\0'; ++tail)
    if (*tail != ';' && !std::isspace(static_cast<unsigned char>(*tail))) return false;
  return true;
}

}  // namespace

// Open and Columns hand out the addresses of `patience` and `damaged`, so an Impl must stay at one
// address for as long as the connection lives.
struct DbConnection::Impl {
  std::string connection_string;
  std::string folder;
  std::string default_code_page;
  sqlite3* db = nullptr;
  // An entry means the virtual table already exists in `db`, so the map has to be emptied whenever
  // the database is closed.
  std::map<std::string, std::string> files;  // table name -> its file
  dbase::LockPatience patience;              // shared with every file
  dbase::DamagedRecordTold damaged;          // shared with every table
  // Path and record pairs already told. Close leaves them, so reopening does not repeat a notice.
  std::set<std::pair<std::string, uint32_t>> damaged_seen;
  // The statements PrepareKept made, the last one used first: a run's
  // per-voucher statements are a few texts run once a voucher, and
  // parsing them again each time cost as much as running them.
  std::list<std::pair<std::string, sqlite3_stmt*>> kept;
  static constexpr size_t kMostKept = 32;

  void FinalizeKept() {
    for (auto& entry : kept) sqlite3_finalize(entry.second);
    kept.clear();
  }

  // Gives bare file names, without the folder. More than one can match where the file system tells
  // case apart, as with FACT_E.DBF beside fact_e.dbf.
  std::vector<std::string> FilesFor(const std::string& table) const {
    std::vector<std::string> found;
    const std::string wanted = table + ".dbf";
    for (const std::string& name : dbase::FolderEntries(folder))
      if (dbase::SameName(name, wanted)) found.push_back(name);
    return found;
  }

  void Attach(const std::string& table) {
    std::vector<std::string> found = FilesFor(table);
    if (found.empty()) {
      std::string expected = table;
      for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      throw EDatabaseError("No se encuentra el archivo '" + folder + expected +
                           ".dbf' de la tabla " + dbase::TableOfPath(expected) +
                           ": cree las tablas en la carpeta de vandrel.");
    }
    // Choosing one of the two could read or write the wrong data, so the statement fails and names
    // both.
    if (found.size() > 1)
      throw EDatabaseError("La tabla " + dbase::TableOfPath(table) + " esta dos veces: existen '" +
                           folder + found[0] + "' y '" + folder + found[1] + "'. Deje uno solo.");
    // For FACT_E stored as fact_e.dbf this runs CREATE VIRTUAL TABLE temp."FACT_E" USING
    // dbf('fact_e.dbf'). The folder is left out because RegisterModule was given it in Open.
    std::string sql = "CREATE VIRTUAL TABLE temp." + Quoted(table, '"') + " USING dbf(" +
                      Quoted(found[0], '\'') + ")";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error != nullptr ? error : sqlite3_errmsg(db);
      sqlite3_free(error);
      throw EDatabaseError(message);
    }
    // Recorded only once SQLite has accepted the table, so a failed attach is tried again at the
    // next use.
    files[table] = folder + found[0];
  }

  // SQLite's message; a column a table lacks is told in words the shop
  // can act on, with the files of the tables the statement names.
  std::string Explain(const std::string& message, const std::string& sql) const {
    std::string column = MissingColumn(message);
    if (column.empty()) return message;
    std::string in;
    for (const auto& [table, file] : files)
      if (dbase::MentionsWord(sql, table)) in += (in.empty() ? "" : ", ") + file;
    return "Falta la columna " + column + (in.empty() ? "" : " en " + in) +
           ": agreguela a la tabla con el nombre y el tipo que indica la guia, y ejecute "
           "lo mismo de nuevo.";
  }
};

// Reads the header from the file itself, not through SQLite. Attach comes first because it finds
// the file's path and raises the error for a missing or doubled table.
std::vector<DbConnection::Column> DbConnection::Columns(const std::string& table) {
  Open();
  if (impl_->files.count(table) == 0) impl_->Attach(table);
  std::unique_ptr<dbase::File> file = dbase::File::Open(impl_->files[table], &impl_->patience);
  file->LockShared();
  std::vector<Column> columns;
  for (const dbase::Field& f : file->GetHeader().fields)
    columns.push_back(Column{f.name, f.type, f.length, f.decimals});
  file->ReleaseShared();
  return columns;
}

std::string DbConnection::WriteRefusal(const std::string& table) {
  Open();
  if (impl_->files.count(table) == 0) impl_->Attach(table);
  const std::string& path = impl_->files[table];
  std::unique_ptr<dbase::File> file = dbase::File::Open(path, &impl_->patience);
  file->LockShared();
  std::string refusal = file->WriteRefusal();
  file->ReleaseShared();
  if (refusal.empty()) return "";
  return "La tabla " + dbase::TableOfPath(path) + " (" + path + ") " + refusal;
}

void DbConnection::SetLockWait(int seconds, LockWaitTold told) {
  impl_->patience.seconds = seconds;
  // Cleared first, so passing an empty `told` turns the notices off instead of leaving the earlier
  // one in place.
  impl_->patience.on_wait = nullptr;
  if (told)
    impl_->patience.on_wait = [told](const std::string& path, uint32_t record, std::time_t since) {
      told(dbase::TableOfPath(path), record, since);
    };
}

void DbConnection::SetDamagedRecordTold(DamagedRecordTold told) {
  impl_->damaged = nullptr;
  if (!told) return;
  // The callback holds a plain pointer into Impl, which is sound because the callback is itself
  // stored in that Impl.
  auto* seen = &impl_->damaged_seen;
  impl_->damaged = [told, seen](const std::string& path, uint32_t record) {
    // insert reports true in `second` only for a new pair, which limits each record to one notice.
    if (seen->insert({path, record}).second) told(dbase::TableOfPath(path), record);
  };
}

bool DbConnection::FindColumn(const std::string& table, const std::string& name, Column* out) {
  for (const Column& c : Columns(table)) {
    if (!dbase::SameName(c.name, name)) continue;
    if (out != nullptr) *out = c;
    return true;
  }
  return false;
}

DbConnection::DbConnection(const std::string& connection_string,
                           const std::string& default_code_page)
    : impl_(new Impl) {
  impl_->connection_string = connection_string;
  impl_->default_code_page = default_code_page.empty() ? SystemAnsiCodePage() : default_code_page;
  impl_->folder = ConnectionValue(connection_string, "Data Source");
  // Files are named by appending to the folder, hence the separator. An empty folder stays empty:
  // a lone "/" would mean the root and slip past the check in Open.
  if (!impl_->folder.empty() && !dbase::IsPathSeparator(impl_->folder.back())) impl_->folder += '/';
}

DbConnection::~DbConnection() { Close(); }

bool DbConnection::Connected() const { return impl_->db != nullptr; }

const std::string& DbConnection::DataSource() const { return impl_->folder; }

void DbConnection::SetLockDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
  impl_->patience.deadline = deadline;
}

void DbConnection::Open() {
  if (impl_->db != nullptr) return;
  const std::string& folder = impl_->folder;
  if (folder.empty()) throw EDatabaseError("The connection names no data source folder.");
  if (!dbase::IsFolder(folder))
    throw EDatabaseError("No existe la carpeta de las tablas '" + folder + "'.");
  sqlite3* db = nullptr;
  // One thread uses a connection, and nothing reads SQLite's memory
  // statistics: their locks would be taken at every value of every row.
  static const int kConfigured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)kConfigured;  // refused when SQLite is already started: no harm
  // Each connection gets its own private in-memory database. NOMUTEX leaves out SQLite's
  // per-connection locking, so two threads must not use one connection at once.
  int rc = sqlite3_open_v2(
      ":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK)
    rc = dbase::RegisterModule(db, folder, impl_->default_code_page, &impl_->patience,
                               &impl_->damaged);
  if (rc != SQLITE_OK) {
    // The message is copied before the close, since it belongs to the handle. A failed open can
    // still leave a handle to close, and closing a null one does nothing.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw EDatabaseError("Cannot start the SQL engine: " + message);
  }
  // Set last, so a failed start leaves the connection unconnected and the next Open begins afresh.
  impl_->db = db;
}

void DbConnection::Close() {
  if (impl_->db == nullptr) return;
  // Kept statements go first, because sqlite3_close_v2 puts off the real close while any statement
  // is unfinalized.
  impl_->FinalizeKept();
  sqlite3_close_v2(impl_->db);
  impl_->db = nullptr;
  impl_->files.clear();
}

sqlite3* DbConnection::Handle() {
  Open();
  return impl_->db;
}

sqlite3_stmt* DbConnection::Prepare(const std::string& sql) {
  sqlite3* db = Handle();
  // SQLite reports one missing table at a time, so each failure attaches that table and prepares
  // again: a join of two tables not yet known is prepared three times. The limit allows 16
  // attachments, after which the error is raised, so the loop cannot run forever.
  for (int attempt = 0;; ++attempt) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
    // SQLite accepts blank or comment-only text but returns no statement for it.
    if (rc == SQLITE_OK && stmt == nullptr) throw EDatabaseError("The statement is empty.");
    if (rc == SQLITE_OK && !IsBlankTail(tail)) {
      sqlite3_finalize(stmt);
      throw EDatabaseError("Only one statement can run at a time.");
    }
    if (rc == SQLITE_OK) return stmt;
    std::string message = sqlite3_errmsg(db);
    std::string table;
    if (attempt < 16 && MissingTable(message, &table)) {
      impl_->Attach(table);
      continue;
    }
    throw EDatabaseError(impl_->Explain(message, sql));
  }
}

// Matches on the exact text, so a difference in spacing or case makes another entry.
sqlite3_stmt* DbConnection::PrepareKept(const std::string& sql) {
  auto& kept = impl_->kept;
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->first != sql) continue;
    // splice relinks the node without copying it, so `it` still points at the same entry
    // afterwards.
    kept.splice(kept.begin(), kept, it);
    sqlite3_reset(it->second);
    // sqlite3_reset keeps the bound values, so without this call a parameter left unset would
    // carry over the previous run's value.
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  // Prepared before the list is touched, so a statement that fails to prepare pushes nothing out.
  sqlite3_stmt* stmt = Prepare(sql);
  if (kept.size() >= Impl::kMostKept) {
    sqlite3_finalize(kept.back().second);
    kept.pop_back();
  }
  kept.emplace_front(sql, stmt);
  return stmt;
}

}  // namespace vandrel::dbase
