// vandrel caea -informar 1 killed (kill -9) at moments spread over its run:
// marking the vouchers as being sent, sending, recording the answer. Run
// again until done, AFIP holds every voucher issued under the CAEA, each
// informed once: a voucher sent a second time would be refused for its
// taken number and stay pending.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

const int kVouchers = 20;
const int kKills = 30;

class KilledInforming : public VandrelE2e {
 protected:
  ProcessOptions CaeaOptions() {
    ProcessOptions o = Options();
    o.env.push_back({"VANDREL_PTOVTA_CAEA", "5"});
    return o;
  }

  // vandrel caea, killed after `delay` unless it ends first.
  void CaeaKilledAfter(std::chrono::microseconds delay, bool inform) {
    RunKilledAfter(
        {dir_ / "vandrel", "caea", "-cuit", kIssuerCuit, "-informar", inform ? "1" : "0"},
        CaeaOptions(), delay);
  }
};

TEST_F(KilledInforming, EveryVoucherInformedExactlyOnce) {
  SandboxOptions s;
  s.pki = pki_->path();
  s.state = dir_ / "state";
  s.allow_relogin = true;  // a kill may cost the kept ticket
  s.extra = {"--pto-vta", "5:caea"};
  sandbox_ = std::make_unique<Sandbox>(s);

  // A run without informing tells how long the rest takes.
  auto started = std::chrono::steady_clock::now();
  CaeaKilledAfter(std::chrono::seconds(30), false);
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  std::vector<std::string> rows;
  for (int nro = 1; nro <= kVouchers; ++nro) rows.push_back(Row(5, nro, 100 + nro, 21));
  MakeTables(dir_.path(), FactE(rows));
  ProcessResult r = RunProcess({dir_ / "vandrel", "aut", "-cuit", kIssuerCuit}, CaeaOptions());
  ASSERT_EQ(Count(r.out, "Contingencia: CAEA"), kVouchers) << r.out;

  for (int k = 0; k < kKills; ++k)
    CaeaKilledAfter(whole * (k % 15 + 1) / 10 + std::chrono::microseconds(k * 997 % 5000), true);
  for (int run = 0; run < 2; ++run)
    r = RunProcess({dir_ / "vandrel", "caea", "-cuit", kIssuerCuit, "-informar", "1"},
                   CaeaOptions());
  EXPECT_EQ(Count(r.out, "rechazo"), 0) << r.out;
  EXPECT_EQ(Count(r.out, "no se pudo saber"), 0) << r.out;

  ProcessResult informed =
      RunProcess({"/usr/bin/python3", "-c",
                  "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("
                  "'select count(*) from informed').fetchone()[0])",
                  dir_ / "state/sandbox.db"},
                 ProcessOptions());
  EXPECT_EQ(std::stoi(informed.out), kVouchers);
  int done = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "vandrel-caea"))
    if (ReadFile(entry.path()).find("estado=informado\r\n") != std::string::npos) ++done;
  EXPECT_EQ(done, kVouchers);
}

}  // namespace
}  // namespace e2e
