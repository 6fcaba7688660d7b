// vandrel aut killed (kill -9) at moments spread over a batch, and over a
// mix of batches and export vouchers: logging in,
// sending, recording (the CAE journal's writes among them). Run again until
// done, every voucher holds exactly the CAE the sandbox granted it, no
// error is left, nothing was granted twice, every granted CAE stands in the
// journal, and independent dBase readers still read every table.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/e2e/export_tables.h"
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

const int kVouchers = 20;
const int kKills = 30;

class KilledRun : public VandrelE2e {
 protected:
  // Starts vandrel aut as the calling application does and kills it after
  // `delay`, or lets it end first.
  void AutKilledAfter(std::chrono::microseconds delay) {
    RunKilledAfter({dir_ / "vandrel", "aut", "-cuit", kIssuerCuit, "-salida", "r.txt"}, Options(),
                   delay);
  }
};

// Every CAE the sandbox granted stands in the journal, whatever moment the
// kills hit (the journal's own writes among them): a CAE whose run died
// before its line was on the disk was looked up, and put on record, by the
// next run. No kill leaves a line cut short, since each is one write.
void ExpectJournalHoldsWhatAfipGranted(const std::string& journal,
                                       const std::map<std::string, std::string>& granted) {
  std::set<std::string> lines;
  std::string text = ReadFile(journal);
  EXPECT_EQ(text.size() >= 2 ? text.substr(text.size() - 2) : text, "\r\n");
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::vector<std::string> f;
    std::stringstream line(text.substr(at, end - at));
    for (std::string field; std::getline(line, field, ';');) f.push_back(field);
    ASSERT_EQ(f.size(), 27u) << text.substr(at, end - at);
    EXPECT_EQ(f[1] + ";" + f[2], std::string("H;") + kIssuerCuit);
    lines.insert(f[3] + "|" + f[4] + "|" + f[5] + "|" + f[7]);
  }
  for (const auto& [key, cae] : granted) EXPECT_EQ(lines.count(key + "|" + cae), 1u) << key;
}

TEST_F(KilledRun, BatchKilledAtAnyMomentFinishesWithTheGrantedCaes) {
  // A kill between WSAA granting a ticket and the ticket reaching its cache
  // leaves AFIP holding a ticket nobody has; the sandbox lets the next run
  // log in again so that every moment can be tried.
  SandboxOptions s;
  s.pki = pki_->path();
  s.state = dir_ / "state";
  s.allow_relogin = true;
  sandbox_ = std::make_unique<Sandbox>(s);

  std::vector<std::string> rows;
  for (int nro = 1; nro <= kVouchers; ++nro) {
    rows.push_back(Row(1, nro, 100 + nro, 21));
    rows.push_back(Row(1, nro, 10, 10.5));
  }
  MakeTables(dir_.path(), FactE(rows));

  // A first whole run tells how long a batch takes; the kills spread over
  // that time, from the start of the process to its end.
  auto started = std::chrono::steady_clock::now();
  AutKilledAfter(std::chrono::seconds(30));
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  MakeTables(dir_.path(), FactE(rows));  // as if that run had never recorded
  for (int k = 0; k < kKills; ++k)
    AutKilledAfter(whole * (k % 10 + 1) / 11 + std::chrono::microseconds(k * 997 % 5000));

  for (int run = 0; run < 3; ++run) Vandrel({"aut", "-cuit", kIssuerCuit});
  ExpectTableHoldsWhatAfipGranted(kVouchers);
  EXPECT_EQ(FactERows().size(), 2u * kVouchers);
  ExpectJournalHoldsWhatAfipGranted(dir_ / "vandrel-cae.log", sandbox_->Granted());

  for (const char* table : {"fact_e.dbf", "fact_tr.dbf", "fact_ca.dbf"}) {
    ProcessResult check =
        RunProcess({"/usr/bin/python3", "-c",
                    "import sys, dbf, dbfread\n"
                    "t = dbf.Table(sys.argv[1]); t.open(); n = len([r for r in t]); t.close()\n"
                    "m = len(list(dbfread.DBF(sys.argv[1], char_decode_errors='strict')))\n",
                    dir_ / table});
    EXPECT_EQ(check.exit_code, 0) << table << check.err;
  }
}

// Export vouchers among WSFEv1 batches: a kill after an export's request
// Id is on the disk, while its request is out, or before its CAE is
// recorded, is settled by the next run sending the same request with the
// same Id. Every voucher ends with exactly the CAE AFIP granted it.
TEST_F(KilledRun, ExportsAmongBatchesKilledAtAnyMomentEndWithTheirOwnCae) {
  const int kExports = 6;
  SandboxOptions s;
  s.pki = pki_->path();
  s.state = dir_ / "state";
  s.allow_relogin = true;
  sandbox_ = std::make_unique<Sandbox>(s);

  // A first whole run tells how long the run takes; the kills then spread
  // over a run of as many vouchers with the numbers that follow.
  auto mix = [](int first, int first_export) {
    ExportTables t;
    for (int nro = first; nro < first + kVouchers / 2; ++nro)
      t.fact_e.push_back(Row(1, nro, 100 + nro, 21));
    for (int nro = first_export; nro < first_export + kExports; ++nro) {
      ExportTables goods = Goods(nro);
      t.fact_e.push_back(goods.fact_e[0]);
      t.fact_it.push_back(goods.fact_it[0]);
      t.fact_pe.push_back(goods.fact_pe[0]);
    }
    return t;
  };
  MakeTables(dir_.path(), mix(1, 1).Json());
  auto started = std::chrono::steady_clock::now();
  AutKilledAfter(std::chrono::seconds(30));
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  ASSERT_EQ(sandbox_->GrantedExports().size(), static_cast<size_t>(kExports));
  for (const char* f : {"fact_e.dbf", "fact_it.dbf", "fact_pe.dbf", "fact_ca.dbf", "fact_tr.dbf"})
    std::filesystem::remove(dir_ / f);
  MakeTables(dir_.path(), mix(kVouchers / 2 + 1, kExports + 1).Json());
  for (int k = 0; k < kKills; ++k)
    AutKilledAfter(whole * (k % 10 + 1) / 11 + std::chrono::microseconds(k * 997 % 5000));

  for (int run = 0; run < 3; ++run) Vandrel({"aut", "-cuit", kIssuerCuit});
  std::map<std::string, std::string> granted = sandbox_->Granted();
  std::map<std::string, std::string> exports = sandbox_->GrantedExports();
  EXPECT_EQ(granted.size(), static_cast<size_t>(kVouchers));
  EXPECT_EQ(exports.size(), static_cast<size_t>(2 * kExports));
  for (const auto& r : FactERows()) {
    std::string key = r[kTipo] + "|" + r[kPos] + "|" + r[kNro];
    EXPECT_EQ(r[kCae], r[kTipo] == "19" ? exports[key] : granted[key]) << key;
    EXPECT_EQ(r[kError], "") << key;
  }
  for (const auto& [key, cae] : exports) granted[key] = cae;
  ExpectJournalHoldsWhatAfipGranted(dir_ / "vandrel-cae.log", granted);
}

}  // namespace
}  // namespace e2e
