// fact_e shared with another program that appends vouchers while vandrel
// runs: one that takes no lock at all and counts its record a moment after
// writing it (python3-dbf, a plain dBase program), and one that follows
// each convention's append lock. The other program is app_locks. During
// `aut` batches and during `adf`, the header's count and every record
// survive, as python3-dbf and dbfread read them; and a record the table
// holds damaged is named and skipped, the other vouchers authorised.
#include <set>
#include <utility>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

using testing_support::StartProcess;
using testing_support::WindowsBuildUnderTest;
using testing_support::WriteFile;

std::string AppLocksProgram() { return VANDREL_APP_LOCKS; }

using Keys = std::multiset<std::pair<int, int>>;  // (pos, nro) of each live record

// As python3-dbf reads fact_e: the header's count and the live records.
Keys ReadByPythonDbf(const std::string& table, int* count) {
  ProcessResult r = RunProcess(
      {"/usr/bin/python3", testing_support::SourceDir() + "/dbase/tests/pydbf.py", "dump", table});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream lines(r.out);
  Keys keys;
  std::string line;
  std::getline(lines, line);
  *count = std::atoi(line.c_str() + 6);  // count=N
  for (int skip = 0; skip < 2; ++skip) std::getline(lines, line);
  while (std::getline(lines, line)) {
    int tipo = 0, pos = 0, nro = 0;
    if (line[0] != '*' && std::sscanf(line.c_str() + 1, "%d|%d|%d", &tipo, &pos, &nro) == 3)
      keys.emplace(pos, nro);
  }
  return keys;
}

Keys ReadByDbfread(const std::string& table) {
  Keys keys;
  for (const std::string& row : ReadTable(table)) {
    std::vector<std::string> f = Fields(row);
    keys.emplace(std::atoi(f[kPos].c_str()), std::atoi(f[kNro].c_str()));
  }
  return keys;
}

void Add(Keys* keys, int pos, int first, int count) {
  for (int nro = first; nro < first + count; ++nro) keys->emplace(pos, nro);
}

class SharedTable : public VandrelE2e {
 protected:
  // app_locks appending `count` vouchers of `pos` from `first`, waiting
  // 10 ms between each record and its count.
  pid_t StartAppender(const std::string& convention, int pos, int first, int count) {
    return StartProcess({AppLocksProgram(), "append", dir_ / "fact_e.dbf", std::to_string(count),
                         "10", convention, std::to_string(pos), std::to_string(first),
                         TodayInArgentina()});
  }
  void Finish(pid_t appender) {
    int status = 0;
    waitpid(appender, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  void ExpectEveryRecordCounted(const Keys& expected) {
    int count = -1;
    EXPECT_EQ(ReadByPythonDbf(dir_ / "fact_e.dbf", &count), expected);
    EXPECT_EQ(count, static_cast<int>(expected.size()));
    EXPECT_EQ(ReadByDbfread(dir_ / "fact_e.dbf"), expected);
  }
};

TEST_F(SharedTable, AnotherProgramsAppendsSurviveBatchesAndAdf) {
  Start();
  env_.push_back({"VANDREL_LOTE", "5"});
  std::vector<std::string> conventions = {"none"};
  // Wine does not see a Linux process's locks: against vandrel.exe only
  // the appender that takes none can stand beside it.
  if (!WindowsBuildUnderTest())
    conventions.insert(conventions.end(), {"clipper", "foxpro", "clipper53"});
  int pos = 0;
  size_t granted = 0;
  for (const std::string& convention : conventions) {
    SCOPED_TRACE(convention);
    const int ours = ++pos, theirs = ++pos, added = ++pos;
    std::vector<std::string> rows;
    for (int nro = 1; nro <= 40; ++nro) rows.push_back(Row(ours, nro, 100, 21));
    MakeTables(dir_.path(), FactE(rows));
    Keys expected;
    Add(&expected, ours, 1, 40);

    pid_t appender = StartAppender(convention, theirs, 1, 25);
    ProcessResult aut = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
    Finish(appender);
    EXPECT_EQ(aut.exit_code, 0) << aut.out;
    Add(&expected, theirs, 1, 25);
    ExpectEveryRecordCounted(expected);

    appender = StartAppender(convention, theirs, 26, 25);
    for (int nro = 1; nro <= 12; ++nro) {
      ProcessResult adf =
          Vandrel({"adf", "-parcial", "100", "-cuit", "0", "-nro", std::to_string(nro), "-pos",
                   std::to_string(added), "-tipo_comp", "6", "-tipo_doc", "99", "-fecha",
                   TodayInArgentina(), "-iva", "21"});
      EXPECT_EQ(adf.exit_code, 0) << adf.out;
    }
    Finish(appender);
    Add(&expected, theirs, 26, 25);
    Add(&expected, added, 1, 12);
    ExpectEveryRecordCounted(expected);

    // Nothing was damaged: the next run authorises every voucher.
    aut = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
    EXPECT_EQ(aut.exit_code, 0) << aut.out;
    granted += expected.size();
    ExpectTableHoldsWhatAfipGranted(granted);
  }
}

// A record whose flag byte is neither blank nor "*" (a record of NUL
// bytes, an end marker in the middle) is no voucher: it is named once and
// skipped, never written, and the run authorises the others.
TEST_F(SharedTable, ADamagedRecordIsNamedAndSkipped) {
  Start();
  std::vector<std::string> rows;
  for (int nro : {1, 99, 2, 98, 3}) rows.push_back(Row(1, nro, 100, 21));
  MakeTables(dir_.path(), FactE(rows));
  std::string bytes = ReadFile(dir_ / "fact_e.dbf");
  const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
  const size_t record = (bytes.size() - 1 - header) / 5;
  bytes.replace(header + record, record, std::string(record, '\0'));
  bytes[header + 3 * record] = '\x1A';
  WriteFile(dir_ / "fact_e.dbf", bytes);

  ProcessResult aut = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
  EXPECT_EQ(aut.exit_code, 0) << aut.out;
  EXPECT_EQ(Count(aut.out, "FACT_E.DBF: el registro 2 esta danado y se omite."), 1) << aut.out;
  EXPECT_EQ(Count(aut.out, "FACT_E.DBF: el registro 4 esta danado y se omite."), 1) << aut.out;
  EXPECT_EQ(Count(aut.out, "Felicitaciones"), 3) << aut.out;
  std::map<std::string, std::string> granted = sandbox_->Granted();
  EXPECT_EQ(granted.size(), 3u);
  const std::string after = ReadFile(dir_ / "fact_e.dbf");
  EXPECT_EQ(after.substr(header + record, record), bytes.substr(header + record, record));
  EXPECT_EQ(after.substr(header + 3 * record, record), bytes.substr(header + 3 * record, record));
  for (int r : {0, 2, 4})
    EXPECT_NE(after.substr(header + r * record, record), bytes.substr(header + r * record, record))
        << "record " << r + 1 << " has its CAE";
}

}  // namespace
}  // namespace e2e
