// SQL over the dBase III tables of one folder: a connection that connects
// at its first statement, and queries with statement text, named typed
// parameters, complete snapshots and field reads by name or position.
// SQLite runs the statements; our virtual-table module reads and writes
// the .dbf files themselves, so nothing is cached between statements.
#ifndef VANDREL_DBASE_DB_H_
#define VANDREL_DBASE_DB_H_

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/rtl.h"
#include "dbase/layer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vandrel::dbase {

class DbConnection {
 public:
  // "Provider=...;Data Source=<folder>;Extended Properties=dBase III;...".
  // Tables whose header names no code page are read in `default_code_page`,
  // the system's ANSI code page when "".
  explicit DbConnection(const std::string& connection_string,
                        const std::string& default_code_page = "");
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  // True once a statement has connected, until Close.
  bool Connected() const;
  // Connects now when not yet connected (statements call it).
  void Open();
  void Close();

  // The folder the tables live in, with its trailing separator.
  const std::string& DataSource() const;
  // A statement waits for another program's lock the seconds SetLockWait
  // gives (60 unless set); until this is cleared (nullopt), it waits until
  // `deadline` instead, however near.
  void SetLockDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
  sqlite3* Handle();  // connects first
  // Connects first, and makes every table the text names known: a table
  // is the file <name>.dbf of the data source, found in any letter case.
  // The caller finalizes the statement. Raises EDatabaseError.
  sqlite3_stmt* Prepare(const std::string& sql);
  // The same, for a statement run again and again: the connection keeps
  // the last few it prepared, and gives one back reset, its parameters
  // NULL. The caller resets it after use, and never finalizes it; it holds
  // until Close. Raises EDatabaseError.
  sqlite3_stmt* PrepareKept(const std::string& sql);

  // The columns of a table as its file declares them, in file order, so
  // that optional columns can be found before a statement names them.
  // Raises EDatabaseError for a missing or unreadable table.
  struct Column {
    std::string name;  // as stored
    char type = 'C';   // C N F D L M
    int length = 0;
    int decimals = 0;
  };
  std::vector<Column> Columns(const std::string& table);
  // The column named `name` (any case); false when the table lacks it.
  bool FindColumn(const std::string& table, const std::string& name, Column* out);

  // Why the table's file cannot be written (read-only, memo fields), as a
  // message naming the table and what to do; empty when it can. Raises
  // EDatabaseError for a missing or unreadable table.
  std::string WriteRefusal(const std::string& table);

  // A statement waits up to `seconds` (60 unless set) for another program
  // to let go of a table, or of a record it rewrites, then fails naming
  // it. `told`, when set, hears once per wait that lasts more than a
  // moment: the table ("FACT_E"), the record (from 1; 0 for the whole
  // table), and when the wait began.
  using LockWaitTold =
      std::function<void(const std::string& table, uint32_t record, std::time_t since)>;
  void SetLockWait(int seconds, LockWaitTold told);

  // A record whose flag byte is damaged (neither live nor deleted) is
  // skipped by every statement; `told`, when set, hears of each once per
  // connection: the table ("FACT_E") and the record, from 1.
  using DamagedRecordTold = std::function<void(const std::string& table, uint32_t record)>;
  void SetDamagedRecordTold(DamagedRecordTold told);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One value of a result row, or of a parameter.
class DbField {
 public:
  enum class Kind { Null, Integer, Float, Text };
  DbField() = default;
  static DbField Null() { return DbField(); }
  static DbField Integer(int64_t v);
  static DbField Float(double v);
  static DbField Text(std::string v);

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  // NULL reads as 0 and as the empty text. Text that is not a number
  // raises EConvertError with the class library's message.
  int32_t AsInteger() const;
  double AsFloat() const;
  std::string AsString() const;
  // Dates come out of the tables as "YYYYMMDD" text.
  TDateTime AsDateTime() const;

 private:
  Kind kind_ = Kind::Null;
  int64_t i_ = 0;
  double f_ = 0;
  std::string s_;
};

class DbParameter {
 public:
  void AsInteger(int32_t v);
  void AsFloat(double v);
  void AsDate(TDateTime v);  // bound as a date (no time of day)
  void AsString(const std::string& v);
  void AsByte(uint8_t v);  // one-byte unsigned integer
  const std::string& Name() const { return name_; }
  const DbField& Value() const { return value_; }

 private:
  friend class DbQuery;
  std::string name_;
  DbField value_;
  bool is_date_ = false;
};

class DbQuery {
 public:
  explicit DbQuery(DbConnection& connection);
  ~DbQuery();
  DbQuery(const DbQuery&) = delete;
  DbQuery& operator=(const DbQuery&) = delete;

  // Replaces the statement; an open result is discarded. ":NAME" in the
  // text is a named parameter.
  void SetSQL(const std::string& sql);
  // Case-insensitive; raises EDatabaseError for a name the text lacks.
  DbParameter& ParamByName(const std::string& name);

  // Runs a select: the whole result is read now (a snapshot that later
  // statements do not change), positioned on its first row.
  void Open();
  // Runs an insert, update or delete; returns the rows affected.
  int ExecSQL();
  void Close();

  int RecordCount() const;
  void First();
  void Next();
  bool Eof() const;
  // By result column name, any case; raises EDatabaseError when absent.
  // The field read holds until the position moves.
  const DbField& FieldByName(const std::string& name) const;
  const DbField& Fields(int index) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_DB_H_
