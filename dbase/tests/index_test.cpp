// The index against everything another program can do to a table: made
// stale by appends, keys changed in place, deletion flags, a table emptied
// and filled again, a table replaced, an index file cut short by a kill or
// damaged, an index file that cannot be written. None of it may change a
// statement's answer; the answers of a fresh copy of the table (no index
// file, every record read) are the truth.
//
// Every change here is made at least one clock tick after the previous
// write, outside the one case the index's header documents.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "dbase/tests/tables_fixture.h"

using namespace vandrel::dbase;

namespace dbf_test {
namespace {

namespace ts = testing_support;

// 30 vouchers of three rows (21 %, 10.5 %, exempt), types 1, 6 and 11,
// points of sale 1 and 2.
std::string VoucherRows(int first = 1, int last = 30) {
  std::string json = "[";
  for (int v = first; v <= last; ++v)
    for (int row = 0; row < 3; ++row) {
      json += json.size() > 1 ? "," : "";
      json += "{\"tipo_comp\":" +
              std::to_string(v % 3 == 0   ? 1
                             : v % 3 == 1 ? 6
                                          : 11) +
              ",\"pos\":" + std::to_string(1 + v % 2) + ",\"nro\":" + std::to_string(v) +
              ",\"cuit\":20111111112,\"tipodoc\":80,\"fecha\":\"20241004\",\"parcial\":" +
              std::to_string(100 + v + row) + ",\"iva\":" +
              (row == 0   ? "21"
               : row == 1 ? "10.5"
                          : "0") +
              "}";
    }
  return json + "]";
}

std::string Range(int tipo, int pos, int from, int to) {
  return "select (select sum(parcial) from fact_e where f.nro = nro and f.tipo_comp = tipo_comp "
         "and f.pos = pos and iva not in (0, -1) ) as neto, cuit, tipo_comp, pos, nro, fecha,"
         "(select sum(parcial*iva/100) from fact_e where f.nro = nro and f.tipo_comp = tipo_comp "
         "and f.pos = pos and iva not in (0, -1) ) as importe_iva, tipodoc, total from fact_e f "
         "where tipo_comp=" +
         std::to_string(tipo) + " and pos=" + std::to_string(pos) + " and nro between " +
         std::to_string(from) + " and " + std::to_string(to) +
         " group by cuit, tipo_comp, pos, nro, fecha, tipodoc, total order by nro";
}

std::string VatRows(int tipo, int pos, int nro) {
  return "select iva as alic, parcial, parcial*iva/100 as importe_iva from fact_e where "
         "tipo_comp=" +
         std::to_string(tipo) + " and pos=" + std::to_string(pos) +
         " and nro = " + std::to_string(nro) + " and iva not in(0, -1) ";
}

// Equalities and ranges on the key columns, as the runs state them and
// beyond: what the index serves.
const std::vector<std::string>& Statements() {
  static const std::vector<std::string> all = {
      Range(1, 2, 1, 40),
      Range(6, 1, 5, 9),
      Range(11, 1, 10, 10),
      Range(6, 2, 1, 1000),
      VatRows(6, 2, 4),
      VatRows(1, 1, 27),
      VatRows(11, 2, 5),
      VatRows(6, 1, 1001),
      "select nro, count(*), sum(parcial) from fact_e where nro between 4 and 9 group by nro",
      "select nro, parcial from fact_e where nro > 25",
      "select nro, parcial from fact_e where nro <= 2.5",
      "select count(*) from fact_e where tipo_comp = 6",
      "select count(*) from fact_e where iva = 21 and nro >= 28",
      "select count(*) from fact_e where nro = 99",
      "select nro, parcial from fact_e where nro = '12'",
      "select count(*), sum(nro) from fact_e",
  };
  return all;
}

class IndexAnswers : public TablesTest {
 protected:
  void MakeVouchers(const std::string& rows = VoucherRows()) { Make("{\"fact_e\": " + rows + "}"); }

  // Every statement's rows, sorted: the index may hand rows over in
  // another order than a scan where the statement sets none.
  static std::vector<std::string> AnswersOn(DbConnection& c) {
    std::vector<std::string> answers;
    for (const std::string& sql : Statements()) {
      DbQuery q(c);
      q.SetSQL(sql);
      q.Open();
      std::vector<std::string> rows = Rows(q, 9);
      std::sort(rows.begin(), rows.end());
      answers.push_back(sql);
      answers.insert(answers.end(), rows.begin(), rows.end());
    }
    return answers;
  }
  std::vector<std::string> Answers() { return AnswersOn(*conn_); }
  // As another process sees it, with the index file as it is.
  std::vector<std::string> FreshAnswers() {
    DbConnection c(ConnectionString(dir_.path()));
    return AnswersOn(c);
  }
  // The table copied where no index file is.
  std::vector<std::string> Truth() {
    ts::TempDir copy;
    ts::WriteFile(copy / "fact_e.dbf", ts::ReadFile(Path("fact_e.dbf")));
    DbConnection c(ConnectionString(copy.path()));
    return AnswersOn(c);
  }

  std::string IndexFile() const { return Path("fact_e.dbf.vandrel-index"); }
  ino_t IndexInode() const {
    struct stat st;
    return stat(IndexFile().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  void ExpectTruth(const std::string& why) {
    const std::vector<std::string> truth = Truth();
    EXPECT_EQ(Answers(), truth) << why << ": this connection";
    EXPECT_EQ(FreshAnswers(), truth) << why << ": a new connection";
  }
  // Past the tick of the file clock of the last write.
  static void NextTick() { usleep(20000); }
};

TEST_F(IndexAnswers, TheTruthIsWhatTheRowsSay) {
  MakeVouchers();
  EXPECT_EQ(
      Select(Statements()[0]),
      (std::vector<std::string>{
          "207|20111111112|1|2|3|20241004|32.55|80|", "219|20111111112|1|2|9|20241004|34.44|80|",
          "231|20111111112|1|2|15|20241004|36.33|80|", "243|20111111112|1|2|21|20241004|38.22|80|",
          "255|20111111112|1|2|27|20241004|40.11|80|"}));
  EXPECT_EQ(Select("select count(*) from fact_e where nro between 4 and 9"),
            std::vector<std::string>{"18"});
  EXPECT_EQ(Select("select nro, parcial from fact_e where nro <= 2.5 order by nro, parcial"),
            (std::vector<std::string>{"1|101", "1|102", "1|103", "2|102", "2|103", "2|104"}));
  EXPECT_EQ(Answers(), Truth());
}

TEST_F(IndexAnswers, AnotherProcessReusesTheIndexAndFollowsOurWrites) {
  MakeVouchers();
  Answers();
  const ino_t made = IndexInode();
  ASSERT_NE(made, 0u);
  EXPECT_EQ(FreshAnswers(), Truth());
  EXPECT_EQ(IndexInode(), made) << "made again although nothing changed";

  const off_t before = ts::ReadFile(IndexFile()).size();
  Exec(
      "update fact_e set cae='74123456789012', vto='20241014' where tipo_comp=6 and pos=2 and "
      "nro=4");
  ASSERT_EQ(Exec("update fact_e set nro=77 where tipo_comp=11 and pos=2 and nro=5"), 3);
  Exec("INSERT INTO FACT_E (TIPO_COMP, POS, NRO, PARCIAL, IVA) VALUES (6, 1, 6, 5, 21)");
  Exec("delete from fact_e where nro = 8");
  EXPECT_GT(static_cast<off_t>(ts::ReadFile(IndexFile()).size()), before)
      << "our writes are logged";
  EXPECT_EQ(FreshAnswers(), Truth());
  EXPECT_EQ(Answers(), Truth());
  EXPECT_EQ(IndexInode(), made) << "made again after our own writes";
}

TEST_F(IndexAnswers, StaleInEveryWayAnotherProgramCanMakeIt) {
  struct Case {
    const char* name;
    std::function<void()> before_index;  // the table as the index is made
    std::function<void()> change;        // by another program
    // An open connection keeps reading the file it opened, whatever is
    // renamed over it later.
    bool same_file = true;
  } cases[] = {
      {"appended", [] {},
       [&] {
         PyDbf({"append", Path("fact_e.dbf"), "5", "6"});
       }},
      {"a number changed in place", [] {},
       [&] {
         PyDbf({"set", Path("fact_e.dbf"), "4", "nro", "27"});
       }},
      {"a type changed in place", [] {},
       [&] {
         PyDbf({"set", Path("fact_e.dbf"), "10", "tipo_comp", "6"});
       }},
      {"a number blanked", [] {},
       [&] {
         PyDbf({"set", Path("fact_e.dbf"), "11", "nro", "null"});
       }},
      {"deleted", [] {},
       [&] {
         PyDbf({"delete", Path("fact_e.dbf"), "7"});
       }},
      {"undeleted",
       [&] {
         PyDbf({"delete", Path("fact_e.dbf"), "3"});
       },
       [&] {
         PyDbf({"undelete", Path("fact_e.dbf"), "3"});
       }},
      {"emptied and filled to the same size", [] {},
       [&] {
         ts::WriteFile(Path("rows.json"), VoucherRows(11, 40));
         PyDbf({"refill", Path("fact_e.dbf"), Path("rows.json")});
       }},
      {"emptied and filled with fewer", [] {},
       [&] {
         ts::WriteFile(Path("rows.json"), VoucherRows(2, 6));
         PyDbf({"refill", Path("fact_e.dbf"), Path("rows.json")});
       }},
      {"replaced by another file", [] {},
       [&] {
         std::string other = ts::ReadFile(Path("fact_e.dbf"));
         ts::WriteFile(Path("other.dbf"), other);
         PyDbf({"set", Path("other.dbf"), "0", "nro", "29"});
         ASSERT_EQ(rename(Path("other.dbf").c_str(), Path("fact_e.dbf").c_str()), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeVouchers();
    c.before_index();
    EXPECT_EQ(Answers(), Truth());
    FreshAnswers();
    NextTick();
    c.change();
    if (c.same_file) {
      EXPECT_EQ(Answers(), Truth()) << "this connection";
    }
    EXPECT_EQ(FreshAnswers(), Truth()) << "a new connection";
    // And once more, now that the index has been made again.
    EXPECT_EQ(FreshAnswers(), Truth());
  }
}

// What the shop's own application does between two runs is checked
// against the index's sums, not made into a new index: its appends are
// found, its changes to other columns cost nothing, and its changes to a
// key column are seen. The check is logged, so the process after it
// finds the index up to date.
TEST_F(IndexAnswers, AnotherProgramsChangesAreFollowedWithoutMakingTheIndexAgain) {
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"appended",
       [&] {
         PyDbf({"append", Path("fact_e.dbf"), "5", "6"});
       }},
      {"a column no statement looks up by, changed in place",
       [&] {
         PyDbf({"set", Path("fact_e.dbf"), "4", "parcial", "9.5"});
       }},
      {"a number changed in place",
       [&] {
         PyDbf({"set", Path("fact_e.dbf"), "70", "nro", "2"});
       }},
      {"a type blanked",
       [&] {
         PyDbf({"set", Path("fact_e.dbf"), "10", "tipo_comp", "null"});
       }},
      {"deleted",
       [&] {
         PyDbf({"delete", Path("fact_e.dbf"), "7"});
       }},
      {"appended, then a number changed in place",
       [&] {
         PyDbf({"append", Path("fact_e.dbf"), "2", "11"});
         PyDbf({"set", Path("fact_e.dbf"), "88", "nro", "4"});
       }},
      // The append leaves the stamp of an append: the rewrite before it
      // must still be found among the old records.
      {"a number and a type changed in place, then appended",
       [&] {
         PyDbf({"set", Path("fact_e.dbf"), "3", "nro", "9"});
         PyDbf({"set", Path("fact_e.dbf"), "50", "tipo_comp", "6"});
         PyDbf({"append", Path("fact_e.dbf"), "1", "6"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeVouchers();
    EXPECT_EQ(Answers(), Truth());
    const ino_t made = IndexInode();
    ASSERT_NE(made, 0u);
    NextTick();
    c.change();
    const size_t before = ts::ReadFile(IndexFile()).size();
    EXPECT_EQ(FreshAnswers(), Truth()) << "a new connection";
    const size_t checked = ts::ReadFile(IndexFile()).size();
    EXPECT_GT(checked, before) << "the check is logged";
    EXPECT_EQ(Answers(), Truth()) << "this connection";
    EXPECT_EQ(FreshAnswers(), Truth()) << "the process after";
    EXPECT_EQ(ts::ReadFile(IndexFile()).size(), checked) << "checked again";
    EXPECT_EQ(IndexInode(), made) << "made again";
  }
}

// A column with few values over its first many thousand records, and
// many after them: the index reads the table again for it rather than
// lose its first records.
TEST_F(IndexAnswers, AColumnOfFewValuesForLongThenManyIsIndexedWhole) {
  Make();
  Exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
      "INSERT INTO fact_e (tipo_comp, pos, nro, parcial, iva) "
      "SELECT 6, 1 + i % 3, CASE WHEN i < 17000 THEN i % 40 ELSE i END, i, 21 FROM n");
  conn_.reset();
  std::remove(IndexFile().c_str());
  DbConnection c(ConnectionString(dir_.path()));
  for (int nro : {3, 39, 16999, 17000, 17500, 19999, 20000}) {
    SCOPED_TRACE(nro);
    const std::string n = std::to_string(nro);
    const std::string expected = nro >= 20000 ? "0" : nro >= 17000 ? "1" : nro < 40 ? "425" : "0";
    DbQuery by_index(c), by_scan(c);
    by_index.SetSQL("select count(*), sum(parcial) from fact_e where nro = " + n);
    by_scan.SetSQL("select count(*), sum(parcial) from fact_e where +nro = " + n);
    by_index.Open();
    by_scan.Open();
    EXPECT_EQ(by_index.Fields(0).AsString(), expected);
    EXPECT_EQ(by_index.Fields(1).AsString(), by_scan.Fields(1).AsString());
  }
}

TEST_F(IndexAnswers, AStaleIndexAlsoMissesNothingWhenOurWritesFollow) {
  MakeVouchers();
  Answers();
  NextTick();
  PyDbf({"set", Path("fact_e.dbf"), "13", "nro", "3"});
  // Our write now starts from a state the index file does not describe:
  // it must not be logged as if it did.
  Exec("update fact_e set cae='1' where nro = 20");
  ExpectTruth("changed by another program, then by us");
}

TEST_F(IndexAnswers, AnIndexFileCutShortOrDamagedIsMadeAgain) {
  MakeVouchers();
  Answers();
  Exec("update fact_e set nro=31 where nro=30 and iva=0");
  Exec("INSERT INTO FACT_E (TIPO_COMP, POS, NRO, PARCIAL, IVA) VALUES (1, 2, 12, 5, 21)");
  const std::string good = ts::ReadFile(IndexFile());
  const std::vector<std::string> truth = Truth();
  ASSERT_EQ(FreshAnswers(), truth);
  // Cut anywhere (a write killed part way), or one byte changed.
  std::mt19937 random(7);
  for (int i = 0; i < 120; ++i) {
    const size_t at = i < 40 ? good.size() - 1 - i : random() % good.size();
    SCOPED_TRACE("at byte " + std::to_string(at) + " of " + std::to_string(good.size()));
    ts::WriteFile(IndexFile(), good.substr(0, at));
    EXPECT_EQ(FreshAnswers(), truth) << "cut";
    std::string damaged = good;
    damaged[at] = static_cast<char>(damaged[at] ^ (1 << (i % 8)));
    ts::WriteFile(IndexFile(), damaged);
    EXPECT_EQ(FreshAnswers(), truth) << "damaged";
  }
}

TEST_F(IndexAnswers, AnIndexFileThatCannotBeWrittenOnlyCostsTime) {
  MakeVouchers();
  ASSERT_EQ(mkdir(IndexFile().c_str(), 0755), 0);  // even root cannot write there
  EXPECT_EQ(Answers(), Truth());
  Exec("update fact_e set nro=33 where nro=3");
  NextTick();
  PyDbf({"set", Path("fact_e.dbf"), "20", "nro", "1"});
  ExpectTruth("no index file");
  rmdir(IndexFile().c_str());
  ts::WriteFile(IndexFile(), "not an index");
  ExpectTruth("a stranger's file");
}

// Starts the churn process, lets it run `rounds` rounds and a little
// more, and kills it.
void KillChurnAfter(const std::string& folder, int rounds, int extra_us) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    const std::string churn = DBF_INDEX_CHURN;
    execl(churn.c_str(), churn.c_str(), folder.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  int seen = 0;
  char buf[256];
  while (seen < rounds) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    seen += static_cast<int>(std::count(buf, buf + n, '\n'));
  }
  usleep(extra_us);
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_GE(seen, rounds);
}

TEST_F(IndexAnswers, AProcessKilledWhileItWritesTheIndexLeavesNoWrongAnswer) {
  MakeVouchers();
  std::mt19937 random(11);
  for (int round = 0; round < 12; ++round) {
    KillChurnAfter(dir_.path(), 1 + random() % 4, random() % 3000);
    ExpectTruth("round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace dbf_test
