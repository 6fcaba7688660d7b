// Every CAE of AFIP's answer is recorded, whatever else the answer or the
// run holds: a refusal before the grants in the same answer, a result file
// or an exchange dump that cannot be written. A refused voucher is told
// about AFIP's numbers before the batch, never about the batch's own
// grants; a number AFIP holds for another sale is named, never answered
// with renumbering advice alone. A batch AFIP had taken before (a run cut
// short after the grant) is settled with one request and one look-up per
// voucher, and vouchers that stand confirmed need no AFIP at all.
#include <regex>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

const char kTaken[] = "La AFIP ya autorizo el nro 1 con el CAE ";

class AnswerRecorded : public VandrelE2e {
 protected:
  ProcessResult Aut(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"aut", "-cuit", kIssuerCuit};
    args.insert(args.end(), extra.begin(), extra.end());
    return Vandrel(args);
  }

  // AFIP holds 6/1/1 for a sale the tables no longer know (their journal
  // gone with them); the shop then fills 1, 2 and 3 again.
  void HoldTheFirstNumberForAnotherSale() {
    ++runs_;
    SandboxOptions o;
    o.pki = pki_->path();
    o.state = dir_ / ("state" + std::to_string(runs_));
    sandbox_.reset();
    sandbox_ = std::make_unique<Sandbox>(o);
    cache_ = dir_ / ("cache" + std::to_string(runs_));
    MakeTables(dir_.path(), FactE({Row(1, 1, 500, 21)}));
    ASSERT_EQ(Count(Aut().out, "Felicitaciones"), 1);
    fs::remove(dir_ / "vandrel-cae.log");
    MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21), Row(1, 2, 200, 21), Row(1, 3, 300, 21)}));
  }

  std::string Cae(int nro) { return sandbox_->Granted()["6|1|" + std::to_string(nro)]; }

  int runs_ = 0;
};

// AFIP refuses the batch's first voucher (its number is taken) and grants
// the two after it in the same answer: both reach the journal, their rows
// and the console, however the run's other writings fare.
TEST_F(AnswerRecorded, GrantsAfterARefusedVoucherAreRecorded) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* blocker;  // a folder where vandrel writes a file; null: none
  } cases[] = {
      {"plain", {"-salida", "r.txt"}, nullptr},
      {"result file in a missing folder", {"-salida", "falta/r.txt"}, nullptr},
      {"response.xml cannot be written", {"-debug", "1", "-salida", "r.txt"}, "response.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoldTheFirstNumberForAnotherSale();
    if (c.blocker) fs::create_directory(dir_ / c.blocker);
    long solicitar = sandbox_->Calls("FECAESolicitar");
    ProcessResult r = Aut(c.args);
    EXPECT_EQ(sandbox_->Calls("FECAESolicitar") - solicitar, 1);
    ASSERT_EQ(sandbox_->Granted().size(), 3u) << r.out;
    std::string journal = ReadFile(dir_ / "vandrel-cae.log");
    auto rows = FactERows();
    ASSERT_EQ(rows.size(), 3u);
    for (int nro : {2, 3}) {
      EXPECT_EQ(rows[nro - 1][kCae], Cae(nro)) << nro;
      EXPECT_NE(r.out.find("Felicitaciones: CAE " + Cae(nro)), std::string::npos) << r.out;
      EXPECT_NE(journal.find(";" + Cae(nro) + ";"), std::string::npos) << nro;
    }
    // Voucher 1 is told of the sale AFIP holds under its number, not of
    // the numbers its own batch took; a result file that cannot be
    // written ends the run first, once the grants are recorded.
    EXPECT_EQ(rows[0][kCae], "");
    if (c.args.back() == "r.txt") {
      EXPECT_NE(r.out.find(kTaken + Cae(1) + " por $605.00"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("Proximo comprobante esperado"), std::string::npos) << r.out;
    if (c.blocker) fs::remove_all(dir_ / c.blocker);
  }
}

// The journal holds the number's CAE for a sale the rows no longer hold
// (a run killed between the journal's line and the rows, then the amount
// edited): said plainly, without asking AFIP, never as renumbering alone.
TEST_F(AnswerRecorded, JournalLineOfAnotherSaleIsNamed) {
  Start();
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21)}));
  ASSERT_EQ(Count(Aut().out, "Felicitaciones"), 1);
  MakeTables(dir_.path(), FactE({Row(1, 1, 150, 21)}));
  long requests = sandbox_->Calls("FECAESolicitar") + sandbox_->Calls("FECompConsultar");
  ProcessResult r = Aut({"-salida", "r.txt"});
  EXPECT_EQ(sandbox_->Calls("FECAESolicitar") + sandbox_->Calls("FECompConsultar"), requests);
  const std::string day =
      std::regex_replace(TodayInArgentina(), std::regex("(....)(..)(..)"), "$3/$2/$1");
  EXPECT_NE(r.out.find(kTaken + Cae(1) + " por $121.00 el " + day +
                       " (vandrel-cae.log); las filas cambiaron despues (total: FACT_E 181.50, "
                       "AFIP 121.00"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Actualice el dato FACT_E.NRO"), std::string::npos) << r.out;
  EXPECT_NE(FactERows()[0][kError].find("La AFIP ya autorizo el nro 1"), std::string::npos);
}

// A run killed after AFIP granted its batch, before the journal's lines:
// the next one sends the batch once, AFIP refuses every number as taken,
// and each voucher is looked up once, with AFIP's last number asked once.
TEST_F(AnswerRecorded, BatchAfipTookBeforeIsSettledInOneRequest) {
  Start();
  std::vector<std::string> rows;
  for (int nro = 1; nro <= 8; ++nro) rows.push_back(Row(1, nro, 100 + nro, 21));
  MakeTables(dir_.path(), FactE(rows));
  ASSERT_EQ(Count(Aut().out, "Felicitaciones"), 8);
  fs::remove(dir_ / "vandrel-cae.log");
  MakeTables(dir_.path(), FactE(rows));
  long solicitar = sandbox_->Calls("FECAESolicitar");
  long last = sandbox_->Calls("FECompUltimoAutorizado");
  long consultar = sandbox_->Calls("FECompConsultar");
  ProcessResult r = Aut();
  EXPECT_EQ(Count(r.out, "Felicitaciones"), 8) << r.out;
  EXPECT_EQ(sandbox_->Calls("FECAESolicitar") - solicitar, 1);
  EXPECT_EQ(sandbox_->Calls("FECompUltimoAutorizado") - last, 1);
  EXPECT_EQ(sandbox_->Calls("FECompConsultar") - consultar, 8);
  ExpectTableHoldsWhatAfipGranted(8);
}

// AFIP out of reach: vouchers whose rows and journal agree are told as
// they stand, with no login and no error.
TEST_F(AnswerRecorded, ConfirmedVouchersNeedNoAfip) {
  Start();
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21), Row(1, 2, 200, 21)}));
  ProcessResult first = Aut({"-salida", "r.txt"});
  ASSERT_EQ(Count(first.out, "Felicitaciones"), 2);
  const std::string gone = sandbox_->url();
  sandbox_.reset();
  env_ = {{"VANDREL_WSAA_TEST_HOST", gone}, {"VANDREL_WSFE_TEST_HOST", gone}};
  fs::remove_all(cache_);  // no ticket: a login would be needed, and fail
  ProcessResult again = Aut({"-salida", "r.txt"});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(Count(again.out, "Felicitaciones"), 2) << again.out;
  EXPECT_EQ(again.out.find("login"), std::string::npos) << again.out;
  EXPECT_EQ(ReadFile(dir_ / "r.txt").find("error"), std::string::npos);
}

}  // namespace
}  // namespace e2e
