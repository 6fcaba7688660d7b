// vandrel beside a dBase application that locks its records in its own
// convention: a batch waits for a record the application holds and goes
// on once it is let go; and during a batch every byte the conventions lock
// stays free but for the moment a record is rewritten. The application is
// app_locks, a program of ours that takes the conventions' locks; the
// probe is its Linux build, which sees vandrel.exe's locks under wine too.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

using testing_support::FileExists;
using testing_support::StartProcess;

std::string AppLocksProgram() { return VANDREL_APP_LOCKS; }

// The application that holds records: against vandrel.exe, the Windows
// build's app_locks (its path without ".exe", so that it starts under
// the launcher), since wine does not see a Linux process's locks.
std::string HoldingProgram() {
  const char* windows = std::getenv("VANDREL_TEST_WINDOWS_APP_LOCKS");
  return testing_support::WindowsBuildUnderTest() && windows != nullptr ? windows
                                                                        : AppLocksProgram();
}

class AppLocks : public VandrelE2e {
 protected:
  ProcessResult Aut(const std::string& espera) {
    ProcessOptions o = Options();
    o.env.push_back({"VANDREL_ESPERA", espera});
    return RunProcess({dir_ / "vandrel", "aut", "-cuit", kIssuerCuit, "-salida", "r.txt"}, o);
  }
  void WaitFor(const std::string& marker) {
    for (int i = 0; i < 200 && !FileExists(marker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(FileExists(marker)) << marker;
  }
};

TEST_F(AppLocks, ARecordTheApplicationHoldsIsWaitedForInEachConvention) {
  Start();
  int nro = 0;
  for (const char* convention : {"clipper", "foxpro", "clipper53"}) {
    SCOPED_TRACE(convention);
    std::vector<std::string> rows;
    for (int i = 0; i < 2; ++i) rows.push_back(Row(1, ++nro, 100, 21));
    MakeTables(dir_.path(), FactE(rows));
    const std::string marker = dir_ / (std::string(convention) + ".locked");
    pid_t app =
        StartProcess({HoldingProgram(), "hold", dir_ / "fact_e.dbf", marker, "6", convention, "2"});
    WaitFor(marker);
    auto started = std::chrono::steady_clock::now();
    ProcessResult r = Aut("30");
    auto took = std::chrono::steady_clock::now() - started;
    waitpid(app, nullptr, 0);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Esperando que otro programa libere el registro 2 de FACT_E (desde "),
              std::string::npos)
        << r.out;
    EXPECT_GE(took, std::chrono::seconds(2)) << r.out;
    for (const auto& row : FactERows()) {
      EXPECT_EQ(row[kCae].size(), 14u) << row[kNro] << "\n" << r.out;
      EXPECT_EQ(row[kError], "") << row[kNro];
    }
  }
}

// A voucher's row held past VANDREL_ESPERA right after its batch was
// granted: its CAE is told and kept in the journal, and the vouchers after
// it in the same answer still get their rows and console lines.
TEST_F(AppLocks, ARowHeldPastTheWaitKeepsNoLaterGrantFromItsRows) {
  Start();
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21), Row(1, 2, 200, 21), Row(1, 3, 300, 21)}));
  const std::string marker = dir_ / "held.locked";
  pid_t app =
      StartProcess({HoldingProgram(), "hold", dir_ / "fact_e.dbf", marker, "8", "clipper", "2"});
  WaitFor(marker);
  ProcessResult r = Aut("1");
  waitpid(app, nullptr, 0);
  std::map<std::string, std::string> granted = sandbox_->Granted();
  ASSERT_EQ(granted.size(), 3u) << r.out;
  auto rows = FactERows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][kCae], "");
  EXPECT_NE(r.out.find("La AFIP otorgo el CAE " + granted["6|1|2"]), std::string::npos) << r.out;
  for (const char* key : {"6|1|1", "6|1|3"}) {
    EXPECT_EQ(rows[key[4] - '1'][kCae], granted[key]) << key;
    EXPECT_NE(r.out.find("Felicitaciones: CAE " + granted[key]), std::string::npos) << r.out;
  }
  std::string journal = ReadFile(dir_ / "vandrel-cae.log");
  for (const auto& [key, cae] : granted) EXPECT_NE(journal.find(cae), std::string::npos) << key;
}

TEST_F(AppLocks, TheConventionsBytesStayFreeDuringABatch) {
  Start();
  std::vector<std::string> rows;
  for (int nro = 1; nro <= 6; ++nro) rows.push_back(Row(1, nro, 100, 21));
  MakeTables(dir_.path(), FactE(rows));
  const std::string stop = dir_ / "stop", report = dir_ / "report";
  pid_t probe = StartProcess({AppLocksProgram(), "probe", dir_ / "fact_e.dbf", stop, report});
  ProcessResult r = Aut("30");
  std::ofstream(stop).close();
  int status = 0;
  waitpid(probe, &status, 0);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_EQ(status, 0);
  const std::string seen = ReadFile(report);
  long samples = 0, during = 0, held = -1, moments = 0;
  ASSERT_EQ(std::sscanf(seen.c_str(), "samples=%ld during=%ld held=%ld moments=%ld", &samples,
                        &during, &held, &moments),
            4)
      << seen;
  EXPECT_GT(during, 0) << "the probe looked while statements ran: " << seen;
  EXPECT_EQ(held, 0) << seen;
  std::printf("probe: %s", seen.c_str());
}

}  // namespace
}  // namespace e2e
