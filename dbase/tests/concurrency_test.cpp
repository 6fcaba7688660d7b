// The tables beside other programs: appenders in other processes, a
// writer killed in the middle, and fill-and-clear cycles.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "dbase/lock_ranges.h"
#include "dbase/sys_file.h"
#include "dbase/tests/tables_fixture.h"

using namespace vandrel::dbase;

namespace dbf_test {
namespace {

namespace ts = testing_support;

std::string InsertLoop() { return DBF_INSERT_LOOP; }

// The (tipo_comp, nro) pairs of the live rows, as python3-dbf reads them;
// fails on a duplicate.
std::multiset<std::pair<int, int>> Keys(const std::vector<std::string>& dump) {
  std::multiset<std::pair<int, int>> keys;
  for (size_t i = 3; i < dump.size(); ++i) {
    if (dump[i][0] == '*') continue;
    int tipo = 0, pos = 0, nro = 0;
    std::sscanf(dump[i].c_str() + 1, "%d|%d|%d", &tipo, &pos, &nro);
    keys.emplace(tipo, nro);
  }
  return keys;
}

std::multiset<std::pair<int, int>> Expected(int tipo, int count) {
  std::multiset<std::pair<int, int>> keys;
  for (int i = 1; i <= count; ++i) keys.emplace(tipo, i);
  return keys;
}

class Beside : public TablesTest {
 protected:
  void SetUp() override { Make(); }
};

uint32_t Little(const std::string& bytes, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = width; i-- > 0;) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Another program's append, as one that locks nothing does it (python3-dbf,
// a plain dBase program): it reads the count, writes a copy of the first
// record with NRO `nro` and the end marker past the counted records, waits
// for `before_count` to be over, and only then writes the count it read
// plus one.
class ForeignAppender {
 public:
  ForeignAppender(const std::string& path, int nro) {
    EXPECT_EQ(file_.Open(path, vandrel::dbase::SysFile::kReadWrite),
              vandrel::dbase::OpenResult::kOpened);
    std::string head(12, '\0');
    file_.ReadAt(0, &head[0], head.size());
    count_ = Little(head, 4, 4);
    const uint32_t header = Little(head, 8, 2), length = Little(head, 10, 2);
    record_.assign(length, '\0');
    file_.ReadAt(header, &record_[0], length);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%8d", nro);
    record_.replace(9, 8, digits);  // NRO N(8,0), after TIPO_COMP N(3,0) and POS N(5,0)
    at_ = header + uint64_t{count_} * length;
  }
  void WriteRecord() {
    const std::string bytes = record_ + "\x1A";
    ASSERT_TRUE(file_.WriteAt(at_, bytes.data(), bytes.size()));
  }
  void WriteCount() {
    const uint32_t count = count_ + 1;
    char le[4] = {static_cast<char>(count), static_cast<char>(count >> 8),
                  static_cast<char>(count >> 16), static_cast<char>(count >> 24)};
    ASSERT_TRUE(file_.WriteAt(4, le, 4));
  }
  vandrel::dbase::SysFile& File() { return file_; }

 private:
  vandrel::dbase::SysFile file_;
  std::string record_;
  uint32_t count_ = 0;
  uint64_t at_ = 0;
};

std::string InsertNro(int nro) {
  return "INSERT INTO FACT_E (TIPO_COMP, POS, NRO, PARCIAL, IVA) VALUES (1, 1, " +
         std::to_string(nro) + ", 100, 21)";
}

std::vector<std::string> Nros(const std::vector<std::string>& dump) {
  std::vector<std::string> nros;
  for (const auto& key : Keys(dump)) nros.push_back(std::to_string(key.second));
  return nros;
}

TEST_F(Beside, AppendersInOtherProcessesLoseAndDuplicateNothing) {
  const int n = 150;
  // python3-dbf taking lockf, and a second engine in its own process.
  // Meanwhile this process inserts and reads its own vouchers through the
  // index, which must see every append of the others, until both are done.
  std::atomic<int> running{2};
  std::thread python([&] {
    PyDbf({"append", Path("fact_e.dbf"), std::to_string(n), "2"});
    --running;
  });
  std::thread engine([&] {
    auto r = ts::RunProcess({InsertLoop(), dir_.path(), "3", "1", std::to_string(n)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    --running;
  });
  int mine = 0;
  while (running > 0 || mine < n) {
    const std::string nro = std::to_string(++mine);
    Exec("INSERT INTO FACT_E (TIPO_COMP, POS, NRO, PARCIAL, IVA) VALUES (1, 1, " + nro +
         ", 100, 21)");
    ASSERT_EQ(Select("select iva as alic, parcial from fact_e where tipo_comp=1 and pos=1 and "
                     "nro = " +
                     nro + " and iva not in(0, -1) "),
              std::vector<std::string>{"21|100"});
  }
  python.join();
  engine.join();

  const int total = 2 * n + mine;
  std::multiset<std::pair<int, int>> want = Expected(1, mine);
  for (int tipo : {2, 3})
    for (auto k : Expected(tipo, n)) want.insert(k);
  std::vector<std::string> dump = PyDbf({"dump", Path("fact_e.dbf")});
  EXPECT_EQ(dump.front(), "count=" + std::to_string(total));
  EXPECT_EQ(Keys(dump), want);
  EXPECT_EQ(Table("fact_e.dbf").size(), static_cast<size_t>(total));
  EXPECT_EQ(Select("select count(*), count(distinct tipo_comp * 100000 + nro) from fact_e"),
            std::vector<std::string>{std::to_string(total) + "|" + std::to_string(total)});
}

// Starts the insert loop, lets it write until `lines` numbers have been
// printed, kills it, and returns the last number printed.
int KillWhileWriting(const std::string& folder, int first, int lines) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    const std::string loop = InsertLoop(), tipo = "1", from = std::to_string(first);
    execl(loop.c_str(), loop.c_str(), folder.c_str(), tipo.c_str(), from.c_str(), "0", nullptr);
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  int seen = 0;
  while (seen < lines) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, n);
    seen = 0;
    for (char c : text) seen += c == '\n';
  }
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  size_t end = text.rfind('\n');
  size_t start = text.rfind('\n', end - 1);
  return std::atoi(text.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// Readers that stop at the end marker instead of the header's count (as
// python3-dbfread does) may also show the record that was made live just
// before the kill, but never a record cut short.
void ExpectWholeRowsForMarkerReaders(const std::vector<std::string>& rows, int count) {
  ASSERT_TRUE(rows.size() == static_cast<size_t>(count) ||
              rows.size() == static_cast<size_t>(count) + 1)
      << rows.size() << " rows for a count of " << count;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string nro = std::to_string(i + 1);
    EXPECT_EQ(rows[i], "1|1|" + nro + "|20111111112|80|20241004|0.0|" + nro + ".0|21.0|||");
  }
}

TEST_F(Beside, AWriterKilledMidWayLeavesEveryCompletedRow) {
  int written = 0;
  for (int lines : {37, 211, 5, 404, 123}) {
    int printed = KillWhileWriting(dir_.path(), written + 1, lines);
    ASSERT_GE(printed, written + lines);
    std::vector<std::string> dump = PyDbf({"dump", Path("fact_e.dbf")});
    ASSERT_GE(dump.size(), 3u);
    int count = std::atoi(dump[0].c_str() + 6);
    // Every number printed was counted; at most the insert under way when
    // the kill came was also complete.
    ASSERT_TRUE(count == printed || count == printed + 1) << count << " vs " << printed;
    EXPECT_EQ(Keys(dump), Expected(1, count));
    ExpectWholeRowsForMarkerReaders(Table("fact_e.dbf"), count);
    written = count;
  }
}

// In-process, through the same statements adf and clr run: 4,000 process
// starts would add a minute and test nothing more of the file.
TEST_F(Beside, FillAndClearCyclesDoNotGrowTheFile) {
  off_t after_first = 0;
  for (int cycle = 1; cycle <= 1000; ++cycle) {
    for (int row = 1; row <= 3; ++row)
      ASSERT_EQ(Exec("INSERT INTO FACT_E (PARCIAL, CUIT, NRO, POS, TIPO_COMP, FECHA, TIPODOC, "
                     "IVA, TOTAL)  VALUES (100, 20111111112, " +
                     std::to_string(cycle) + ", 1, 1, '20241004', 80, 21, 0) "),
                1);
    ASSERT_EQ(Exec("DELETE FROM FACT_E"), 3);
    Exec("DELETE FROM FACT_TR");
    off_t size = ts::ReadFile(Path("fact_e.dbf")).size();
    if (cycle == 1) after_first = size;
    ASSERT_LE(size, after_first) << "cycle " << cycle;
  }
  EXPECT_EQ(PyDbf({"dump", Path("fact_e.dbf")}).front(), "count=0");
  EXPECT_TRUE(Table("fact_e.dbf").empty());
}

// A program that locks nothing writes its record past the count, then
// counts it a moment later. Meanwhile a rewrite in place neither counts
// nor cuts anything, and an append waits for that record to be counted and
// goes after it: every record and the count survive, for python3-dbf and
// dbfread alike.
TEST_F(Beside, AnAppendInProgressByAProgramWithoutLocksSurvives) {
  ASSERT_EQ(Exec(InsertNro(1)), 1);
  ForeignAppender other(Path("fact_e.dbf"), 2);
  other.WriteRecord();
  std::thread counter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    other.WriteCount();
  });
  EXPECT_EQ(Exec("UPDATE FACT_E SET CAE = '1' WHERE NRO = 1"), 1);
  EXPECT_EQ(Exec(InsertNro(3)), 1);
  counter.join();
  const std::vector<std::string> dump = PyDbf({"dump", Path("fact_e.dbf")});
  EXPECT_EQ(dump.front(), "count=3");
  EXPECT_EQ(Nros(dump), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Table("fact_e.dbf").size(), 3u);
  EXPECT_EQ(Select("SELECT NRO, CAE FROM FACT_E"), (std::vector<std::string>{"1|1", "2|", "3|"}));
}

// An application that follows a convention takes its append lock while it
// adds a record: an append of ours waits for it, says so naming the table,
// and counts from the header as the application left it.
TEST_F(Beside, AnAppendWaitsForEveryConventionsAppendLock) {
  ASSERT_EQ(Exec(InsertNro(1)), 1);
  int nro = 1;
  for (const vandrel::dbase::LockConvention& convention : vandrel::dbase::LockConventions()) {
    SCOPED_TRACE(convention.name);
    std::vector<std::string> told;
    conn_->SetLockWait(10, [&](const std::string& table, uint32_t record, std::time_t) {
      told.push_back(table + " " + std::to_string(record));
    });
    ForeignAppender app(Path("fact_e.dbf"), ++nro);
    ASSERT_EQ(app.File().TryLockRange(convention.append), vandrel::dbase::LockResult::kLocked);
    std::thread appender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      app.WriteRecord();
      app.WriteCount();
      app.File().UnlockRange(convention.append);
    });
    EXPECT_EQ(Exec(InsertNro(++nro)), 1);
    appender.join();
    EXPECT_EQ(told, std::vector<std::string>{"FACT_E 0"});
  }
  std::vector<std::string> expected;
  for (int i = 1; i <= nro; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(Nros(PyDbf({"dump", Path("fact_e.dbf")})), expected);
  EXPECT_EQ(Table("fact_e.dbf").size(), expected.size());
}

// The calling application holds a record's lock in its convention (a
// handle of its own stands for it: the locks are per open file). Updating
// that record waits, says so naming the record, and writes once the
// application lets go; another record, a read and an insert never wait. A lock kept past the
// wait fails the statement naming the record; emptying the table waits
// for any record lock.
TEST_F(Beside, AnApplicationsRecordLockIsWaitedForInEveryConvention) {
  for (int nro = 1; nro <= 3; ++nro)
    Exec("INSERT INTO FACT_E (TIPO_COMP, POS, NRO, PARCIAL, IVA) VALUES (1, 1, " +
         std::to_string(nro) + ", 100, 21)");
  for (const vandrel::dbase::LockConvention& convention : vandrel::dbase::LockConventions()) {
    SCOPED_TRACE(convention.name);
    std::vector<std::string> told;
    conn_->SetLockWait(5, [&](const std::string& table, uint32_t record, std::time_t) {
      told.push_back(table + " " + std::to_string(record));
    });
    vandrel::dbase::SysFile app;
    ASSERT_EQ(app.Open(Path("fact_e.dbf"), vandrel::dbase::SysFile::kReadWrite),
              vandrel::dbase::OpenResult::kOpened);
    ASSERT_EQ(app.TryLockRange(convention.record(2)), vandrel::dbase::LockResult::kLocked);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exec("UPDATE FACT_E SET CAE = '1' WHERE NRO = 1"), 1);
    EXPECT_EQ(Select("SELECT COUNT(*) FROM FACT_E"), std::vector<std::string>{"3"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(told.empty());

    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      app.UnlockRange(convention.record(2));
    });
    EXPECT_EQ(Exec("UPDATE FACT_E SET CAE = '2' WHERE NRO = 2"), 1);
    release.join();
    EXPECT_EQ(told, std::vector<std::string>{"FACT_E 2"});
    EXPECT_EQ(Select("SELECT CAE FROM FACT_E WHERE NRO = 2"), std::vector<std::string>{"2"});

    ASSERT_EQ(app.TryLockRange(convention.record(3)), vandrel::dbase::LockResult::kLocked);
    conn_->SetLockWait(1, nullptr);
    try {
      Exec("UPDATE FACT_E SET CAE = '3' WHERE NRO = 3");
      ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("otro programa mantiene bloqueado su registro 3 desde "
                                           "hace 1 segundos"),
                std::string::npos)
          << e.what();
    }
    try {
      Exec("DELETE FROM FACT_E");
      ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("otro programa la mantiene bloqueada"),
                std::string::npos)
          << e.what();
    }
    app.UnlockRange(convention.record(3));
  }
  EXPECT_EQ(Select("SELECT NRO, CAE FROM FACT_E"), (std::vector<std::string>{"1|1", "2|2", "3|"}));
}

}  // namespace
}  // namespace dbf_test
