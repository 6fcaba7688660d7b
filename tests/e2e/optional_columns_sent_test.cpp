// A shop's optional columns, end to end: vandrel reads them from the
// tables, the real component sends them, and the sandbox checks them as
// AFIP does.
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

// A fact_e row with the shop's optional columns in `extra` (JSON members).
std::string RowWith(int tipo, int nro, const std::string& doc, const std::string& fecha,
                    const std::string& extra) {
  return "{\"tipo_comp\": " + std::to_string(tipo) +
         ", \"pos\": 1, \"nro\": " + std::to_string(nro) + ", " + doc + ", \"fecha\": \"" + fecha +
         "\", \"total\": 0, \"parcial\": 100, \"iva\": 21, " + extra + "}";
}

const char kFinalConsumer[] = "\"cuit\": 0, \"tipodoc\": 99";
const char kCompany[] = "\"cuit\": 30500010912, \"tipodoc\": 80";

std::string Tables(const std::vector<std::string>& fact_e, const std::string& columns,
                   const std::string& fact_ca = "") {
  std::string json = FactE(fact_e);
  json.pop_back();  // the closing brace
  return json + ", \"fact_ca\": [" + fact_ca + "], \"columns\": {" + columns + "}}";
}

// Services are dated by their own window (8 days back, which products may
// not be), with their period and due date, and billed in dollars.
TEST_F(VandrelE2e, ServicesInDollarsGetACae) {
  Start();
  const std::string services = "\"concepto\": 2, \"serv_desde\": \"" + DayInArgentina(-38) +
                               "\", \"serv_hasta\": \"" + DayInArgentina(-9) +
                               "\", \"vto_pago\": \"" + DayInArgentina(10) +
                               "\", \"moneda\": \"DOL\", \"cotiz\": 1050.5, \"mismon\": \"N\"";
  MakeTables(dir_.path(), Tables({RowWith(6, 1, kFinalConsumer, DayInArgentina(-8), services)},
                                 "\"fact_e\": \"concepto N(1,0); serv_desde D; serv_hasta D; "
                                 "vto_pago D; moneda C(3); cotiz N(12,6); mismon C(1)\""));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 1) << run.out << sandbox_->Log();
  ExpectTableHoldsWhatAfipGranted(1);

  std::string sent = sandbox_->SentDetails()["6|1|1"];
  for (const std::string& element : std::vector<std::string>{
           "<Concepto>2</Concepto>", "<FchServDesde>" + DayInArgentina(-38) + "</FchServDesde>",
           "<FchServHasta>" + DayInArgentina(-9) + "</FchServHasta>",
           "<FchVtoPago>" + DayInArgentina(10) + "</FchVtoPago>", "<MonId>DOL</MonId>",
           "<MonCotiz>1050.5</MonCotiz>", "<CanMisMonExt>N</CanMisMonExt>"})
    EXPECT_NE(sent.find(element), std::string::npos) << element << sent;
}

// A note of a credit invoice (FCE "A") names its invoice's issuer and date;
// with those columns blank, AFIP refuses it.
TEST_F(VandrelE2e, CreditInvoiceNoteSendsItsInvoicesIssuerAndDate) {
  Start();
  const std::string row =
      RowWith(203, 1, kCompany, TodayInArgentina(), "\"cond_iva\": 1, \"anulacion\": \"N\"");
  const std::string columns =
      "\"fact_e\": \"cond_iva N(2,0); anulacion C(1)\", "
      "\"fact_ca\": \"ca_cuit N(11,0); ca_fecha D\"";
  const std::string key =
      "\"tipo_comp\": 203, \"pos\": 1, \"nro\": 1, \"ca_tipo\": 201, "
      "\"ca_pos\": 1, \"ca_nro\": 7";

  MakeTables(dir_.path(), Tables({row}, columns, "{" + key + "}"));
  Vandrel({"aut", "-cuit", kIssuerCuit});
  auto table = FactERows();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][kError],
            "Las notas de debito y credito de Facturas de Credito Electronica MiPyMEs "
            "deben informar el comprobante asociado con su Cuit y su CbteFch.")
      << sandbox_->Log();

  MakeTables(dir_.path(), Tables({row}, columns,
                                 "{" + key + ", \"ca_cuit\": 30500010912, \"ca_fecha\": \"" +
                                     DayInArgentina(-20) + "\"}"));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 1) << run.out << sandbox_->Log();
  ExpectTableHoldsWhatAfipGranted(1);
  EXPECT_NE(sandbox_->SentDetails()["203|1|1"].find(
                "<CbteAsoc><Tipo>201</Tipo><PtoVta>1</PtoVta><Nro>7</Nro><Cuit>30500010912"
                "</Cuit><CbteFch>" +
                DayInArgentina(-20) + "</CbteFch></CbteAsoc>"),
            std::string::npos)
      << sandbox_->SentDetails()["203|1|1"];
}

// Two vouchers of different classes in one run, each with its buyer's
// condition; a condition that does not fit its class is refused by AFIP.
TEST_F(VandrelE2e, EachVoucherSendsItsRowsBuyerCondition) {
  Start();
  const std::string today = TodayInArgentina();
  MakeTables(dir_.path(), Tables({RowWith(1, 1, kCompany, today, "\"cond_iva\": 6"),
                                  RowWith(6, 1, kCompany, today, "\"cond_iva\": 4"),
                                  RowWith(6, 2, kCompany, today, "\"cond_iva\": 1")},
                                 "\"fact_e\": \"cond_iva N(2,0)\""));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 2) << run.out << sandbox_->Log();

  std::map<std::string, std::string> sent = sandbox_->SentDetails();
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_NE(sent["1|1|1"].find("<CondicionIVAReceptorId>6<"), std::string::npos) << sent["1|1|1"];
  EXPECT_NE(sent["6|1|1"].find("<CondicionIVAReceptorId>4<"), std::string::npos) << sent["6|1|1"];
  const std::string unfit =
      "El campo Condicion Frente al IVA del receptor no es valido para el "
      "comprobante clase B informado. Consultar metodo FEParamGetCondicionIvaReceptor.";
  for (const auto& r : FactERows()) {
    if (r[kNro] == "2") {
      EXPECT_EQ(r[kError], unfit);
      EXPECT_EQ(r[kCae], "");
    } else {
      EXPECT_EQ(r[kCae], sandbox_->Granted()[r[kTipo] + "|1|1"]);
    }
  }
  EXPECT_EQ(ReadFile(dir_ / "r.txt"), "codigo=10243\r\ndescripcion=" + unfit + "\r\n");
}

}  // namespace
}  // namespace e2e
