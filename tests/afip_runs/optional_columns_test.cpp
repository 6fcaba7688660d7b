// A shop's optional columns: fact_e's header values and fact_ca's
// associated voucher's CUIT and date travel with the voucher where the
// tables have them; rows that disagree on one are refused before anything
// is sent. Tables without them are covered, unchanged, by the other tests.
#include <algorithm>

#include "tests/afip_runs/harness.h"

namespace {

const char kHeaderColumns[] =
    "concepto N(1,0); serv_desde D; serv_hasta D; vto_pago D; moneda C(3); "
    "cotiz N(12,6); cond_iva N(2,0); mismon C(1)";

const char kServicesInDollars[] =
    "\"concepto\": 2, \"serv_desde\": \"20250101\", \"serv_hasta\": "
    "\"20250131\", \"vto_pago\": \"20250215\", \"moneda\": \"DOL\", "
    "\"cotiz\": 1050.5, \"mismon\": \"N\"";

const std::vector<std::string> kGranted = {"ItemResult(0)", "ItemCae(0)", "ItemCaeDue(0)"};

TEST_F(VandrelRun, ServicesInDollarsSendTheirPeriodDueDateAndRate) {
  MakeTables(Tables()
                 .Columns("fact_e", kHeaderColumns)
                 .E(1, 3, 15, 100, 21, kServicesInDollars)
                 .E(1, 3, 15, 50, 0, kServicesInDollars));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  EXPECT_EQ(o.calls, Calls({LoginCalls(),
                            {"ResetInvoice()",
                             "AddInvoice(2, 80, 20222222223, 15, 15, \"20250102\", 171, 0, "
                             "100, 50, 20250101, 20250131, 20250215, \"DOL\", 1050.5)",
                             "SameCurrencyPayment(\"N\")", "AddVat(5, 100, 21)", "Authorize(3, 1)"},
                            kGranted}));
  for (const std::string& row : o.vouchers) EXPECT_EQ(row, "15|12345678901234|20261225|");
}

// Blank, 0 and the default send the same, so they agree; columns the table
// has but the rows leave blank send what a table without them sends.
TEST_F(VandrelRun, BlankColumnsSendWhatTheOriginalTablesSend) {
  MakeTables(Tables()
                 .Columns("fact_e", kHeaderColumns)
                 .E(1, 3, 15, 100, 21,
                    "\"concepto\": 1, \"moneda\": \"PES\", \"cotiz\": 1, \"cond_iva\": 0")
                 .E(1, 3, 15, 50, 0));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  EXPECT_EQ(o.calls, Calls({LoginCalls(),
                            {"ResetInvoice()", Invoice(15, "171, 0, 100, 50"), "AddVat(5, 100, 21)",
                             "Authorize(3, 1)"},
                            kGranted}));
}

TEST_F(VandrelRun, NoteSendsItsAssociatedVouchersIssuerAndDate) {
  MakeTables(Tables()
                 .Columns("fact_ca", "ca_cuit N(11,0); ca_fecha D")
                 .E(3, 3, 15, 100, 21)
                 .Ca(3, 3, 15, 201, 3, 14, "\"ca_cuit\": 30712345671, \"ca_fecha\": \"20250101\"")
                 .Ca(3, 3, 15, 1, 3, 12));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  EXPECT_EQ(After(o.calls, "AddVat(5, 100, 21)"),
            Calls({{"AddAssociatedVoucherDetail(201, 3, 14, 30712345671, \"20250101\")",
                    "AddAssociatedVoucherDetail(1, 3, 12, 0, \"\")", "Authorize(3, 3)"},
                   kGranted}));
}

// Only the column the table has is read; the other goes as not given.
TEST_F(VandrelRun, NoteWithOnlyTheIssuerColumn) {
  MakeTables(Tables()
                 .Columns("fact_ca", "CA_CUIT N(11,0)")
                 .E(3, 3, 15, 100, 21)
                 .Ca(3, 3, 15, 201, 3, 14, "\"ca_cuit\": 30712345671"));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  EXPECT_EQ(After(o.calls, "AddVat(5, 100, 21)"),
            Calls({{"AddAssociatedVoucherDetail(201, 3, 14, 30712345671, \"\")", "Authorize(3, 3)"},
                   kGranted}));
}

// Vouchers of two classes in one run, each with its buyer's condition; a
// blank one leaves the component's setting and derivation to it.
TEST_F(VandrelRun, EachVoucherSendsItsOwnBuyerCondition) {
  MakeTables(Tables()
                 .Columns("fact_e", "COND_IVA N(2,0)")
                 .E(1, 3, 15, 100, 21, "\"cond_iva\": 6")
                 .E(6, 3, 16, 100, 21, "\"cond_iva\": 4")
                 .E(6, 3, 17, 100, 21));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  auto voucher = [](int nro, int tipo, std::vector<std::string> condition) {
    std::vector<std::string> calls = {"ResetInvoice()", Invoice(nro, "121, 0, 100, 0")};
    calls.insert(calls.end(), condition.begin(), condition.end());
    calls.push_back("AddVat(5, 100, 21)");
    calls.push_back("Authorize(3, " + std::to_string(tipo) + ")");
    calls.insert(calls.end(), kGranted.begin(), kGranted.end());
    return calls;
  };
  EXPECT_EQ(o.calls, Calls({LoginCalls(), voucher(15, 1, {"ReceptorCondition(6)"}),
                            voucher(16, 6, {"ReceptorCondition(4)"}), voucher(17, 6, {})}));
}

// Vouchers in dollars without a rate of their own go with AFIP's quote,
// asked once for the run and told on the console; one with its own rate
// keeps it.
TEST_F(VandrelRun, DollarsWithoutARateGoWithAfipsQuoteAskedOnce) {
  const char* dollars = "\"moneda\": \"DOL\", \"mismon\": \"S\"";
  MakeTables(Tables()
                 .Columns("fact_e", kHeaderColumns)
                 .E(1, 3, 15, 100, 21, dollars)
                 .E(1, 3, 16, 100, 21, std::string(dollars) + ", \"cotiz\": 1")
                 .E(1, 3, 17, 100, 21, std::string(dollars) + ", \"cotiz\": 1190.25"));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  auto voucher = [](int nro, std::vector<std::string> quote, const std::string& rate) {
    std::string n = std::to_string(nro);
    std::vector<std::string> calls = quote;
    calls.push_back("ResetInvoice()");
    calls.push_back("AddInvoice(1, 80, 20222222223, " + n + ", " + n +
                    ", \"20250102\", 121, 0, 100, 0, 0, 0, 0, \"DOL\", " + rate + ")");
    for (const char* call : {"SameCurrencyPayment(\"S\")", "AddVat(5, 100, 21)", "Authorize(3, 1)"})
      calls.push_back(call);
    calls.insert(calls.end(), kGranted.begin(), kGranted.end());
    return calls;
  };
  EXPECT_EQ(
      o.calls,
      Calls({LoginCalls(),
             voucher(15, {"CurrencyQuote(\"DOL\")", "QuotedRate()", "QuotedDate()"}, "1180.5"),
             voucher(16, {}, "1180.5"), voucher(17, {}, "1190.25")}));
  EXPECT_EQ(o.console.front(), "Cotizacion de AFIP para DOL: 1180.5 (del 20261214)");
  EXPECT_EQ(std::count(o.console.begin(), o.console.end(), o.console.front()), 1);
}

struct DisagreementCase {
  const char* name;
  std::string first, second;  // JSON members of the voucher's two rows
  std::string column;
};

std::ostream& operator<<(std::ostream& os, const DisagreementCase& c) { return os << c.name; }

class DisagreementTest : public VandrelRun,
                         public ::testing::WithParamInterface<DisagreementCase> {};

// Voucher 14 is granted; voucher 15 is refused before any of it reaches
// the component, and the run ends there. (Rows that differ in fact_e's own
// header come up twice in the selection: the first refuses them.)
TEST_P(DisagreementTest, RefusesTheVoucherNamingTheColumn) {
  const DisagreementCase& c = GetParam();
  MakeTables(Tables()
                 .Columns("fact_e", kHeaderColumns)
                 .E(1, 3, 14, 100, 21)
                 .E(1, 3, 15, 100, 21, c.first)
                 .E(1, 3, 15, 50, 0, c.second)
                 .E(1, 3, 16, 100, 21));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});

  const std::string message =
      "Las filas del comprobante tipo 1, punto de venta 3, nro 15 no coinciden en "
      "FACT_E." +
      c.column +
      ": todas deben llevar el mismo valor. Corrijalas "
      "antes de autorizarlo.";
  // Nothing is asked of the component after voucher 14, not even a code:
  // the failure is vandrel's own.
  EXPECT_EQ(After(o.calls, "ItemCaeDue(0)"), std::vector<std::string>{});
  EXPECT_EQ(o.console, (std::vector<std::string>{"Felicitaciones: CAE 12345678901234 VTO: 20261225",
                                                 message}));
  EXPECT_EQ(o.vouchers,
            (std::vector<std::string>{"14|12345678901234|20261225|", "15|||" + message,
                                      "15|||" + message, "16|||" + EndedAt(3, 15, message)}));
  EXPECT_EQ(o.result_file, "codigo=0\r\ndescripcion=" + message + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Columns, DisagreementTest,
    ::testing::Values(
        DisagreementCase{"Concept", "\"concepto\": 2", "\"concepto\": 3", "CONCEPTO"},
        DisagreementCase{"ServiceFrom", "\"serv_desde\": \"20250101\"",
                         "\"serv_desde\": \"20250102\"", "SERV_DESDE"},
        DisagreementCase{"ServiceTo", "\"serv_hasta\": \"20250131\"", "", "SERV_HASTA"},
        DisagreementCase{"PaymentDue", "", "\"vto_pago\": \"20250215\"", "VTO_PAGO"},
        // A blank currency is pesos.
        DisagreementCase{"Currency", "\"moneda\": \"DOL\"", "", "MONEDA"},
        DisagreementCase{"Rate", "\"cotiz\": 1050.5", "\"cotiz\": 1050.25", "COTIZ"},
        DisagreementCase{"ReceptorCondition", "\"cond_iva\": 5", "", "COND_IVA"},
        DisagreementCase{"SameCurrency", "\"mismon\": \"S\"", "\"mismon\": \"N\"", "MISMON"},
        // fact_e's own header: the buyer, the date, a total both rows set.
        DisagreementCase{"Buyer", "\"cuit\": 30500010912", "\"cuit\": 27222222226", "CUIT"},
        DisagreementCase{"DocumentType", "\"tipodoc\": 86", "", "TIPODOC"},
        DisagreementCase{"Date", "", "\"fecha\": \"20250103\"", "FECHA"},
        DisagreementCase{"Total", "\"total\": 171", "\"total\": 172", "TOTAL"}),
    [](const auto& info) { return std::string(info.param.name); });

// A total only one row sets is the voucher's, in one request; the rows of
// the voucher come up twice in the selection, and are taken once.
TEST_F(VandrelRun, ATotalOneRowSetsIsTheVouchers) {
  MakeTables(Tables().E(1, 3, 15, 100, 21).E(1, 3, 15, 50, 0, "\"total\": 171.004"));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});
  EXPECT_EQ(After(o.calls, LoginCalls().back()),
            (std::vector<std::string>{"ResetInvoice()", Invoice(15, "171.004, 0, 100, 50"),
                                      "AddVat(5, 100, 21)", "Authorize(3, 1)", "ItemResult(0)",
                                      "ItemCae(0)", "ItemCaeDue(0)"}));
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"15|12345678901234|20261225|",
                                                  "15|12345678901234|20261225|"}));

  Script(AfipRecord("20250102", "171.00", "80", "20222222223", "PES", "1",
                    std::string(kStandardAmounts) + "Record ImpOpEx 50.00\n"));
  o = Vandrel({"cmp", "-cuit", kIssuer});
  EXPECT_EQ(
      After(o.calls, LoginCalls().back()),
      Calls({{"QueryVoucher(1, 3, 15)"}, RecordCalls(), {"QueriedCae()", "QueriedCaeDue()"}}));
  EXPECT_EQ(o.console,
            std::vector<std::string>{"Felicitaciones: CAE 12345678901234 VTO: 20261225"});
}

// A date refusal of a services voucher names the services' window.
TEST_F(VandrelRun, DateRefusalOfServicesTellsTheirWindow) {
  MakeTables(Tables().Columns("fact_e", "concepto N(1,0)").E(1, 3, 15, 100, 21, "\"concepto\": 3"));
  Script("Authorize false\nErrorCode 10016\nLastAuthorizedNumber 14\n");
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  const std::string message =
      "La fecha no es correcta. Actualice el dato FACT_E.FECHA\r\nPara servicios "
      "(concepto 2 o 3) la AFIP acepta una fecha de hasta 10 dias antes o despues "
      "de hoy, y no anterior a la del ultimo comprobante autorizado.";
  for (const std::string& row : o.vouchers) EXPECT_EQ(row, "15|||" + message);
}

}  // namespace
