// aut in batches against the sandbox: each voucher's outcome (console,
// result file, table) is what the one-by-one run (VANDREL_LOTE=1) gives,
// in far fewer requests; a batch whose answer is lost at any point is
// settled without sending a granted voucher again; and vouchers whose CAE
// stands in the journal cost no request.
#include <regex>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

const int kVouchers = 6;

struct Outcome {
  std::string console;
  std::string result_file;
  std::vector<std::string> rows;  // nro, CAE (masked) and error of each row
  long solicitar = 0;
  long tot_x_request = 0;
  long consultar = 0;
};

// CAEs are random: only where one stands is compared (the QR's data
// holds it too).
std::string Masked(const std::string& text) {
  std::string out = std::regex_replace(text, std::regex("[0-9]{14}"), "<CAE>");
  return std::regex_replace(out, std::regex("\\?p=[A-Za-z0-9+/=]+"), "?p=<QR>");
}

class Batch : public VandrelE2e {
 protected:
  // A new sandbox, ticket cache and tables; `lote` "" leaves VANDREL_LOTE
  // unset.
  Outcome Run(const std::vector<std::string>& rows, const std::string& lote,
              std::vector<std::string> faults = {}) {
    NewAfip(std::move(faults));
    fs::remove(dir_ / "vandrel-lote.txt");
    MakeTables(dir_.path(), FactE(rows));
    return Aut(lote);
  }

  // A new sandbox and ticket cache; the journal goes, the limit kept
  // for the day stays.
  void NewAfip(std::vector<std::string> faults, std::vector<std::string> extra = {}) {
    ++runs_;
    SandboxOptions s;
    s.pki = pki_->path();
    s.state = dir_ / ("state" + std::to_string(runs_));
    s.faults = std::move(faults);
    s.extra = std::move(extra);
    sandbox_.reset();
    sandbox_ = std::make_unique<Sandbox>(s);
    cache_ = dir_ / ("cache" + std::to_string(runs_));
    fs::remove(dir_ / "vandrel-cae.log");
  }

  // aut over the tables as they are, on the same sandbox.
  Outcome Aut(const std::string& lote) {
    ProcessOptions o = Options();
    if (!lote.empty()) o.env.push_back({"VANDREL_LOTE", lote});
    long solicitar = sandbox_->Calls("FECAESolicitar");
    long tot = sandbox_->Calls("FECompTotXRequest");
    long consultar = sandbox_->Calls("FECompConsultar");
    ProcessResult r =
        RunProcess({dir_ / "vandrel", "aut", "-cuit", kIssuerCuit, "-salida", "r.txt"}, o);
    Outcome out;
    out.console = Masked(r.out);
    out.result_file = Masked(ReadFile(dir_ / "r.txt"));
    for (const auto& row : FactERows())
      out.rows.push_back(row[kNro] + "|" + Masked(row[kCae]) + "|" + row[kError]);
    out.solicitar = sandbox_->Calls("FECAESolicitar") - solicitar;
    out.tot_x_request = sandbox_->Calls("FECompTotXRequest") - tot;
    out.consultar = sandbox_->Calls("FECompConsultar") - consultar;
    return out;
  }

  int runs_ = 0;
};

std::vector<std::string> Vouchers(int bad_date_at = 0, int first = 1) {
  std::vector<std::string> rows;
  for (int nro = first; nro < first + kVouchers; ++nro)
    rows.push_back(
        Row(1, nro, 100 + nro, 21, nro == bad_date_at ? DayInArgentina(-30) : TodayInArgentina()));
  return rows;
}

TEST_F(Batch, EachVoucherEndsAsTheOneByOneRunEndsIt) {
  struct Case {
    const char* name;
    int bad_date_at;  // 0: none
    int granted;
  } cases[] = {
      {"all granted", 0, kVouchers},
      {"the first refused", 1, 0},
      {"refused in the middle (a partial answer)", 3, 2},
      {"the last refused", kVouchers, kVouchers - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome alone = Run(Vouchers(c.bad_date_at), "1");
    EXPECT_EQ(alone.tot_x_request, 0);
    EXPECT_EQ(alone.solicitar, std::min(c.granted + 1, kVouchers));
    Outcome batched = Run(Vouchers(c.bad_date_at), "");
    EXPECT_EQ(batched.solicitar, 1);
    EXPECT_EQ(batched.tot_x_request, 1);
    EXPECT_EQ(batched.console, alone.console);
    EXPECT_EQ(batched.result_file, alone.result_file);
    EXPECT_EQ(batched.rows, alone.rows);
    EXPECT_EQ(sandbox_->Granted().size(), static_cast<size_t>(c.granted));
    EXPECT_EQ(Count(batched.console, "Felicitaciones"), c.granted);
    if (c.bad_date_at != 0) {
      EXPECT_NE(batched.console.find("La fecha no es correcta"), std::string::npos);
    }
  }
}

TEST_F(Batch, LimitSplitsTheSelection) {
  Outcome out = Run(Vouchers(), "4");
  EXPECT_EQ(out.solicitar, 2);
  EXPECT_EQ(out.tot_x_request, 0);
  ExpectTableHoldsWhatAfipGranted(kVouchers);
}

// Two points of sale with the same numbers are selected interleaved
// (1-1, 2-1, 1-2, ...): each series still goes in one request, and every
// outcome is told where the one-by-one run tells it.
TEST_F(Batch, InterleavedSeriesShareTheirRequests) {
  struct Case {
    const char* name;
    int bad_date_at;  // on the second point of sale; 0: none
    long solicitar;
  } cases[] = {
      {"all granted", 0, 2},
      {"one refused: the run ends there", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows;
    for (int nro = 1; nro <= 3; ++nro)
      for (int pos : {1, 2})
        rows.push_back(
            Row(pos, nro, 100 + 10 * pos + nro, 21,
                pos == 2 && nro == c.bad_date_at ? DayInArgentina(-30) : TodayInArgentina()));
    Outcome alone = Run(rows, "1");
    Outcome batched = Run(rows, "");
    EXPECT_EQ(batched.solicitar, c.solicitar);
    if (c.bad_date_at == 0) {
      EXPECT_EQ(batched.console, alone.console);
      EXPECT_EQ(batched.result_file, alone.result_file);
      EXPECT_EQ(batched.rows, alone.rows);
      continue;
    }
    // The first series went whole before the second's refusal: its last
    // voucher's CAE is granted too, and told after the outcomes the
    // one-by-one run tells before the refusal.
    const std::string before_refusal = alone.console.substr(0, alone.console.find("La fecha"));
    EXPECT_EQ(batched.console.substr(0, before_refusal.size()), before_refusal);
    EXPECT_EQ(sandbox_->Granted().size(), 4u);
    EXPECT_EQ(Count(batched.console, "Felicitaciones"), 4);
    EXPECT_NE(batched.console.find("La fecha no es correcta"), std::string::npos);
  }
}

// AFIP's limit is asked once a day: a later run sends at once, and a
// kept limit AFIP has since lowered is refused (10004) and asked again.
TEST_F(Batch, LimitIsKeptForTheDay) {
  Outcome first = Run(Vouchers(), "");
  EXPECT_EQ(first.tot_x_request, 1);
  MakeTables(dir_.path(), FactE(Vouchers(0, kVouchers + 1)));
  Outcome later = Aut("");
  EXPECT_EQ(later.tot_x_request, 0);
  EXPECT_EQ(later.solicitar, 1);
  EXPECT_EQ(Count(later.console, "Felicitaciones"), kVouchers);

  NewAfip({}, {"--reg-x-req", "4"});
  MakeTables(dir_.path(), FactE(Vouchers()));
  Outcome lowered = Aut("");
  EXPECT_EQ(lowered.tot_x_request, 1);
  EXPECT_EQ(lowered.solicitar, 3);  // refused whole, then 4 and 2
  ExpectTableHoldsWhatAfipGranted(kVouchers);
  EXPECT_EQ(Count(lowered.console, "Felicitaciones"), kVouchers);
  MakeTables(dir_.path(), FactE(Vouchers(0, kVouchers + 1)));
  Outcome next = Aut("");  // the lowered limit is the one kept
  EXPECT_EQ(next.tot_x_request, 0);
  EXPECT_EQ(next.solicitar, 2);
}

// AFIP got only as far as detail K, then the answer was lost: those it
// reached are looked up and recorded, the rest sent again in the same run.
TEST_F(Batch, LostAnswerIsSettledAtEveryPosition) {
  for (int k : {0, 1, 3, kVouchers}) {
    SCOPED_TRACE("lost after " + std::to_string(k));
    Outcome out = Run(Vouchers(), "", {"FECAESolicitar:1:lose-after-" + std::to_string(k)});
    ExpectTableHoldsWhatAfipGranted(kVouchers);
    EXPECT_EQ(Count(out.console, "Felicitaciones"), kVouchers);
    EXPECT_EQ(out.consultar, k);
    EXPECT_EQ(out.solicitar, k == kVouchers ? 1 : 2);
  }
}

TEST_F(Batch, CaeStandingInTheJournalCostsNoLookUp) {
  Outcome first = Run(Vouchers(), "");
  ASSERT_EQ(Count(first.console, "Felicitaciones"), kVouchers);
  Outcome again = Aut("");
  EXPECT_EQ(again.consultar, 0);
  EXPECT_EQ(again.solicitar, 0);
  EXPECT_EQ(again.console, first.console);
  EXPECT_EQ(again.rows, first.rows);
  // Without the journal's lines (rows from before it), each is looked up.
  fs::remove(dir_ / "vandrel-cae.log");
  Outcome looked_up = Aut("");
  EXPECT_EQ(looked_up.consultar, kVouchers);
  EXPECT_EQ(looked_up.console, first.console);
  ExpectTableHoldsWhatAfipGranted(kVouchers);
}

}  // namespace
}  // namespace e2e
