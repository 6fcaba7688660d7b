// What the rows' amounts become at AFIP, end to end: every part to the
// cent and the total their sum, so that AFIP grants what it used to refuse
// (10048); rows whose amount would drop out of the voucher are refused
// before anything is sent. And what the result file's codigo and the
// kept access ticket say of AFIP's answers.
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

// A fact_e row of voucher `tipo`/`pos`/1 whose iva is `iva`, or blank
// when empty.
std::string RateRow(int tipo, int pos, double parcial, const std::string& iva) {
  std::string row =
      "{\"tipo_comp\": " + std::to_string(tipo) + ", \"pos\": " + std::to_string(pos) +
      ", \"nro\": 1, \"cuit\": 0, \"tipodoc\": 99, " + "\"fecha\": \"" + TodayInArgentina() +
      "\", \"total\": 0, \"parcial\": " + std::to_string(parcial);
  return row + (iva.empty() ? "" : ", \"iva\": " + iva) + "}";
}

TEST_F(VandrelE2e, HalfCentsAddUpAndAfipGrantsTheVoucher) {
  const struct {
    const char* name;
    std::vector<std::pair<double, std::string>> rows;  // parcial, iva
    std::vector<std::string> sent;
  } cases[] = {
      {"one rate", {{7.5, "21"}}, {"<ImpTotal>9.08</ImpTotal>", "<ImpIVA>1.58</ImpIVA>"}},
      {"two rates",
       {{100, "21"}, {15, "10.5"}},
       {"<ImpTotal>137.58</ImpTotal>", "<ImpNeto>115.00</ImpNeto>", "<ImpIVA>22.58</ImpIVA>"}},
  };
  Start();
  int pos = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++pos;
    std::vector<std::string> rows;
    for (const auto& [parcial, iva] : c.rows) rows.push_back(RateRow(6, pos, parcial, iva));
    MakeTables(dir_.path(), FactE(rows));
    ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
    ASSERT_EQ(Count(run.out, "Felicitaciones"), 1) << run.out << sandbox_->Log();
    const std::string key = "6|" + std::to_string(pos) + "|1";
    const std::string sent = sandbox_->SentDetails()[key];
    for (const std::string& element : c.sent)
      EXPECT_NE(sent.find(element), std::string::npos) << element << " in " << sent;

    // The journal's sale and AFIP's record both match the rows' total:
    // run again, the voucher is confirmed and nothing is sent; looked up,
    // AFIP's record agrees.
    const long requests = sandbox_->Calls("FECAESolicitar");
    ProcessResult again = Vandrel({"aut", "-cuit", kIssuerCuit});
    EXPECT_EQ(Count(again.out, "Felicitaciones"), 1) << again.out;
    ProcessResult looked_up = Vandrel({"cmp", "-cuit", kIssuerCuit});
    EXPECT_EQ(Count(looked_up.out, "Felicitaciones"), 1) << looked_up.out;
    EXPECT_EQ(sandbox_->Calls("FECAESolicitar"), requests);
    for (const auto& r : FactERows()) {
      EXPECT_EQ(r[kCae], sandbox_->Granted()[key]);
      EXPECT_EQ(r[kError], "");
    }
  }
}

// Sent, these rows' amounts would not reach AFIP: a blank iva drops its
// row from every sum, and a class C voucher itemises no VAT.
TEST_F(VandrelE2e, RowsWhoseAmountWouldDropOutAreRefusedBeforeSending) {
  const struct {
    const char* name;
    int tipo;
    std::vector<std::pair<double, std::string>> rows;
    std::string error;
  } cases[] = {
      {"blank iva",
       6,
       {{1000, "21"}, {500, ""}},
       "FACT_E.IVA esta en blanco en el comprobante tipo 6, punto de venta 1, nro 1, registro 2 "
       "(parcial 500.00): indique la alicuota (21, 10.5, 27, 5 o 2.5), 0 si el importe es exento "
       "o -1 si es no gravado."},
      {"class C with VAT rows",
       11,
       {{101, "21"}, {40, "10.5"}, {10, "0"}},
       "El comprobante tipo 11, punto de venta 1, nro 1 es de clase C y no discrimina IVA, pero "
       "FACT_E.IVA trae una alicuota en registro 1 (parcial 101.00, iva 21), registro 2 (parcial "
       "40.00, iva 10.5): ponga 0 en FACT_E.IVA y el importe final en FACT_E.PARCIAL."},
      {"class C credit invoice with a VAT row",
       211,
       {{100, "21"}},
       "El comprobante tipo 211, punto de venta 1, nro 1 es de clase C y no discrimina IVA, pero "
       "FACT_E.IVA trae una alicuota en registro 1 (parcial 100.00, iva 21): ponga 0 en "
       "FACT_E.IVA y el importe final en FACT_E.PARCIAL."},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows;
    for (const auto& [parcial, iva] : c.rows) rows.push_back(RateRow(c.tipo, 1, parcial, iva));
    MakeTables(dir_.path(), FactE(rows));
    ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
    EXPECT_NE(run.out.find(c.error), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(dir_ / "r.txt"), "codigo=0\r\ndescripcion=" + c.error + "\r\n");
    for (const auto& r : FactERows()) EXPECT_EQ(r[kError], c.error);
    EXPECT_EQ(sandbox_->Calls("FECAESolicitar"), 0);
  }
}

// AFIP answered 600 to a quote it lacks: the ticket is good, so the next
// run takes it again and asks WSAA for none (which would refuse a second
// ticket while the first lives).
TEST_F(VandrelE2e, An600NotAboutTheTicketKeepsIt) {
  SandboxOptions o;
  o.extra = {"--quote", "012:err600"};
  StartWith(o);
  const std::string currency = "\"moneda\": \"012\", \"mismon\": \"N\"";
  std::string row = RateRow(1, 1, 100, "21");
  row.insert(row.size() - 1, ", " + currency);
  MakeTables(dir_.path(), "{\"fact_e\": [" + row +
                              "], \"columns\": {\"fact_e\": \"moneda C(3); cotiz N(12,6); "
                              "mismon C(1)\"}}");
  ProcessResult refused = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
  EXPECT_NE(refused.out.find("No existe cotizacion para la moneda 012"), std::string::npos)
      << refused.out;
  EXPECT_EQ(ReadFile(dir_ / "r.txt").rfind("codigo=600\r\n", 0), 0u) << "AFIP's own code";
  EXPECT_EQ(sandbox_->Calls("LoginCms"), 1);

  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21)}));
  ProcessResult granted = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(granted.out, "Felicitaciones"), 1) << granted.out << sandbox_->Log();
  EXPECT_EQ(sandbox_->Calls("LoginCms"), 1);
}

// A failure that is vandrel's own says codigo 0, though the component's
// last answer had a code (602, AFIP holds no such voucher).
TEST_F(VandrelE2e, OwnFailureAfterAnAfipCodeSaysCodigoZero) {
  Start();
  std::string row = Row(1, 1, 100, 21);
  row.insert(row.size() - 1, ", \"cae\": \"71234567890123\", \"vto\": \"20991231\"");
  MakeTables(dir_.path(), FactE({row}));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
  const std::string message =
      "El comprobante tiene el CAE 71234567890123 en FACT_E, pero la AFIP no lo registra.";
  EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(dir_ / "r.txt").rfind("codigo=0\r\ndescripcion=" + message, 0), 0u)
      << ReadFile(dir_ / "r.txt");
}

}  // namespace
}  // namespace e2e
