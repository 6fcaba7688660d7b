// A folder with the three invoice tables made by python3-dbf, and a
// connection on it, for tests that run statements in-process.
#ifndef VANDREL_DBASE_TESTS_TABLES_FIXTURE_H_
#define VANDREL_DBASE_TESTS_TABLES_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbase/db.h"
#include "tests/support/process.h"

namespace dbf_test {

using namespace vandrel::dbase;

inline std::string ConnectionString(const std::string& folder) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder +
         "/;Extended Properties=dBase III;Persist Security Info=False";
}

class TablesTest : public ::testing::Test {
 protected:
  // Makes the tables from `json` (see tests/support/make_tables.py) and
  // opens a fresh connection on them.
  void Make(const std::string& json = "{}") {
    testing_support::MakeTables(dir_.path(), json);
    Reconnect();
  }
  void Reconnect() { conn_ = std::make_unique<DbConnection>(ConnectionString(dir_.path())); }

  // Every row of a select, fields by position as text joined by "|".
  std::vector<std::string> Select(const std::string& sql) {
    DbQuery q(*conn_);
    q.SetSQL(sql);
    q.Open();
    return Rows(q);
  }
  static std::vector<std::string> Rows(DbQuery& q, int columns = -1) {
    std::vector<std::string> rows;
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0;; ++i) {
        if (columns >= 0 && i >= columns) break;
        try {
          std::string v = q.Fields(i).AsString();
          row += (i > 0 ? "|" : "") + v;
        } catch (const EDatabaseError&) {
          break;  // past the last column
        }
      }
      rows.push_back(row);
    }
    return rows;
  }
  int Exec(const std::string& sql) {
    DbQuery q(*conn_);
    q.SetSQL(sql);
    return q.ExecSQL();
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> Table(const std::string& name) const {
    return testing_support::ReadTable(dir_ / name);
  }

  // dbase/tests/pydbf.py with python3-dbf; its output as lines.
  static std::vector<std::string> PyDbf(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     testing_support::SourceDir() + "/dbase/tests/pydbf.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    testing_support::ProcessResult r = testing_support::RunProcess(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(r.out.substr(start, end - start));
    return lines;
  }
  // A table of its own shape in the folder, filled by python3-dbf.
  void MakeTable(const std::string& name, const std::string& spec, const std::string& codepage,
                 const std::string& rows_json) {
    testing_support::WriteFile(dir_ / "rows.json", rows_json);
    PyDbf({"make", dir_ / name, spec, codepage, dir_ / "rows.json"});
  }

  testing_support::TempDir dir_;
  std::unique_ptr<DbConnection> conn_;
};

}  // namespace dbf_test

#endif  // VANDREL_DBASE_TESTS_TABLES_FIXTURE_H_
