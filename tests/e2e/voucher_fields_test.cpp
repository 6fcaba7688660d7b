// What AFIP requires of a voucher beyond its amounts, end to end: vandrel
// reads it from the shop's columns, refuses a voucher that lacks it before
// anything is sent, and the real component sends it where the sandbox, as
// AFIP, reads it.
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

// These are bare JSON members with no braces or trailing comma, so that Tables can splice them
// into a row. With document type 80 the receiver is identified by its CUIT, unlike the final
// consumer (type 99) that the fixture's Row writes.
const char kCompany[] = "\"cuit\": 30500010912, \"tipodoc\": 80";

// An empty `error` means the voucher must be granted and `sent` is then checked; otherwise it must
// be refused and `sent` is not read. The cases are initialised by position, so a new field belongs
// at the end with a default, as `associated` has, or every entry has to change.
struct VoucherCase {
  const char* name;
  int tipo;
  // Name and type of each column, separated by semicolons, pasted as they stand into the JSON that
  // MakeTables gets.
  std::string columns;  // fact_e's optional columns
  // No leading comma: Tables adds it. When this is empty the row leaves the optional columns
  // unset, which is how the "without" cases are made.
  std::string values;   // the row's values for them, JSON members
  // Granted: these elements, in this order, in the request AFIP kept.
  std::vector<std::string> sent;
  // Refused before sending: the voucher's error.
  std::string error;
  // Looked for as a substring whether the voucher is granted or refused, so it can stop before
  // text that varies, as "(del " does. Empty skips the check.
  std::string console;      // a line the run prints, when it must
  // Notes of credit invoices do not need this flag: Tables gives them their associated row by
  // type.
  bool associated = false;  // a plain note's rows in fact_ca name its invoice
};

// Each case on a point of sale of its own, so that each is voucher 1. A
// note of a credit invoice names its invoice, with issuer and date.
std::string Tables(const VoucherCase& c, int pos) {
  // The same key opens the fact_e row and the fact_ca row, which ties the associated invoice to
  // its note. The 17th case, a debit note, gets tipo_comp 7, pos 17, nro 1 in both.
  const std::string key = "\"tipo_comp\": " + std::to_string(c.tipo) +
                          ", \"pos\": " + std::to_string(pos) + ", \"nro\": 1";
  // The comma before the optional values is written only when there are some, since a trailing one
  // would leave the JSON malformed.
  std::string row = "{" + key + ", " + kCompany + ", \"fecha\": \"" + TodayInArgentina() +
                    "\", \"total\": 0, \"parcial\": 100, \"iva\": 21" +
                    (c.values.empty() ? "" : ", " + c.values) + "}";
  // Left empty for invoices and for plain notes without the flag, which makes fact_ca an empty
  // list.
  std::string associated;
  // The flag is tested first. Failing that, a type above 201 gets a row unless it is 206 or 211,
  // which are invoices like 201 itself: 203 names invoice 201, point of sale 99, number 7, dated
  // 20 days ago, while 201 names nothing.
  if (c.associated) associated = "{" + key + ", \"ca_tipo\": 1, \"ca_pos\": 99, \"ca_nro\": 7}";
  else if (c.tipo > 201 && c.tipo != 206 && c.tipo != 211)
    associated = "{" + key + ", \"ca_tipo\": 201, \"ca_pos\": 99, \"ca_nro\": 7, " +
                 "\"ca_cuit\": 30500010912, \"ca_fecha\": \"" + DayInArgentina(-20) + "\"}";
  // fact_ca declares ca_cuit and ca_fecha in every case, although a plain note's row fills
  // neither.
  return "{\"fact_e\": [" + row + "], \"fact_ca\": [" + associated +
         "], \"columns\": {\"fact_e\": \"" + c.columns +
         "\", \"fact_ca\": \"ca_cuit N(11,0); ca_fecha D\"}}";
}

// Each part is searched for after the end of the one before, so parts may have other text between
// them but cannot overlap or swap places. An empty list passes.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    size_t found = text.find(part, at);
    EXPECT_NE(found, std::string::npos) << part << " in order in " << text;
    // A missing part is reported and the position stays where it was, so the parts after it are
    // still checked. Adding to npos would wrap round to a wrong position.
    if (found != std::string::npos) at = found + part.size();
  }
}

// A case about a table that lacks one of these columns spells out its own list instead of using
// the constant.
const char kCurrency[] = "moneda C(3); cotiz N(12,6); mismon C(1)";
const char kCredit[] = "cbu C(22); alias C(20); transfer C(3); anulacion C(1)";
// 22 digits, the length the messages ask for. The short CBU case uses this same number without its
// last digit, 21 in all.
const char kCbu[] = "0170099220000067797370";
const char kPeriod[] = "per_desde D; per_hasta D";

// fact_e's values of a note's period, yyyymmdd.
std::string PeriodValues(const std::string& from, const std::string& to) {
  // The order of the dates is not checked here, because one case passes them reversed on purpose.
  return "\"per_desde\": \"" + from + "\", \"per_hasta\": \"" + to + "\"";
}

TEST_F(VandrelE2e, VouchersCarryWhatAfipRequires) {
  // Built when the test runs, since some entries hold dates counted from today, both in the values
  // and in the expected text.
  const VoucherCase cases[] = {
      {"pesos",
       1,
       kCurrency,
       "\"moneda\": \"PES\"",
       {"<MonId>PES</MonId>", "<MonCotiz>1</MonCotiz>", "<CondicionIVAReceptorId>"},
       "",
       ""},
      {"dollars paid in dollars",
       1,
       kCurrency,
       "\"moneda\": \"DOL\", \"cotiz\": 1050.5, \"mismon\": \"S\"",
       {"<MonId>DOL</MonId>", "<MonCotiz>1050.5</MonCotiz>", "<CanMisMonExt>S</CanMisMonExt>",
        "<CondicionIVAReceptorId>"},
       "",
       ""},
      {"dollars, the answer in lower case",
       1,
       kCurrency,
       "\"moneda\": \"DOL\", \"cotiz\": 1050.5, \"mismon\": \"n\"",
       {"<MonCotiz>1050.5</MonCotiz>", "<CanMisMonExt>N</CanMisMonExt>"},
       "",
       ""},
      {"dollars without mismon",
       1,
       kCurrency,
       "\"moneda\": \"DOL\", \"cotiz\": 1050.5",
       {},
       "La AFIP exige indicar si un comprobante en moneda DOL se cobra en esa misma "
       "moneda. Complete FACT_E.MISMON con S o N.",
       ""},
      {"dollars, mismon neither S nor N",
       1,
       kCurrency,
       "\"moneda\": \"DOL\", \"cotiz\": 1050.5, \"mismon\": \"X\"",
       {},
       "La AFIP exige indicar si un comprobante en moneda DOL se cobra en esa misma "
       "moneda. FACT_E.MISMON dice \"X\": debe ser S o N.",
       ""},
      {"dollars in a table without mismon",
       1,
       "moneda C(3); cotiz N(12,6)",
       "\"moneda\": \"DOL\", \"cotiz\": 1050.5",
       {},
       "La AFIP exige indicar si un comprobante en moneda DOL se cobra en esa misma "
       "moneda. Agregue a FACT_E la columna MISMON, C(1), con S o N.",
       ""},
      // Without a rate of its own, the voucher goes with AFIP's quote.
      {"dollars without cotiz",
       1,
       kCurrency,
       "\"moneda\": \"DOL\", \"mismon\": \"S\"",
       {"<MonId>DOL</MonId>", "<MonCotiz>1180.5</MonCotiz>", "<CanMisMonExt>S</CanMisMonExt>"},
       "",
       "Cotizacion de AFIP para DOL: 1180.5 (del "},
      {"a currency AFIP has no quote for",
       1,
       kCurrency,
       "\"moneda\": \"012\", \"cotiz\": 0, \"mismon\": \"N\"",
       {},
       "La AFIP no informa una cotizacion para la moneda 012 (No existen datos en nuestros "
       "registros para los parametros ingresados). Complete FACT_E.COTIZ con la cotizacion "
       "del comprobante.",
       ""},
      // MiPyME credit invoices (FCE) and their notes.
      {"credit invoice",
       201,
       kCredit,
       std::string("\"cbu\": \"") + kCbu +
           "\", \"alias\": \"tienda.mipyme\", \"transfer\": \"sca\"",
       {"<Iva>", "<Opcionales><Opcional><Id>2101</Id><Valor>" + std::string(kCbu) +
                     "</Valor></Opcional><Opcional><Id>2102</Id><Valor>tienda.mipyme</Valor>"
                     "</Opcional><Opcional><Id>27</Id><Valor>SCA</Valor></Opcional></Opcionales>"},
       "",
       ""},
      {"credit invoice without CBU",
       201,
       kCredit,
       "\"transfer\": \"ADC\"",
       {},
       "Una Factura de Credito Electronica MiPyME (tipo 201) lleva el CBU del emisor, de 22 "
       "digitos. Complete FACT_E.CBU con el CBU de 22 digitos.",
       ""},
      {"credit invoice with a short CBU",
       201,
       kCredit,
       "\"cbu\": \"017009922000006779737\", \"transfer\": \"ADC\"",
       {},
       "Una Factura de Credito Electronica MiPyME (tipo 201) lleva el CBU del emisor, de 22 "
       "digitos. FACT_E.CBU dice \"017009922000006779737\": debe ser el CBU de 22 digitos.",
       ""},
      {"credit invoice without the transfer option",
       201,
       kCredit,
       std::string("\"cbu\": \"") + kCbu + "\"",
       {},
       "Una Factura de Credito Electronica MiPyME (tipo 201) lleva la opcion de "
       "transferencia: SCA (sistema de circulacion abierta) o ADC (agente de deposito "
       "colectivo). Complete FACT_E.TRANSFER con SCA o ADC.",
       ""},
      {"credit invoice in a table without the columns",
       201,
       "cond_iva N(2,0)",
       "",
       {},
       "Una Factura de Credito Electronica MiPyME (tipo 201) lleva el CBU del emisor, de 22 "
       "digitos. Agregue a FACT_E la columna CBU, C(22), con el CBU de 22 digitos.",
       ""},
      {"credit note",
       203,
       kCredit,
       std::string("\"anulacion\": \"N\", \"cbu\": \"") + kCbu + "\"",
       {"<CbtesAsoc>",
        "<Opcionales><Opcional><Id>22</Id><Valor>N</Valor></Opcional>"
        "</Opcionales>"},
       "",
       ""},
      {"credit note without anulacion",
       203,
       kCredit,
       "",
       {},
       "Una nota de debito o credito de Factura de Credito Electronica MiPyME (tipo 203) "
       "debe indicar si anula la factura asociada. Complete FACT_E.ANULACION con S o N.",
       ""},
      // A debit or credit note names what it adjusts: its vouchers or a
      // period.
      {"credit note with a period",
       3,
       kPeriod,
       PeriodValues(DayInArgentina(-40), DayInArgentina(-10)),
       {"<CondicionIVAReceptorId>", "<PeriodoAsoc><FchDesde>" + DayInArgentina(-40) +
                                        "</FchDesde><FchHasta>" + DayInArgentina(-10) +
                                        "</FchHasta></PeriodoAsoc>"},
       "",
       ""},
      {"debit note with its invoice",
       7,
       kPeriod,
       "",
       {"<CbtesAsoc><CbteAsoc><Tipo>1</Tipo>"},
       "",
       "",
       true},
      // The messages name the voucher's point of sale, the case's place.
      {"credit note with neither",
       8,
       kPeriod,
       "",
       {},
       "La nota de debito o credito tipo 8, punto de venta {pos}, nro 1 no indica que ajusta: "
       "la AFIP exige el comprobante asociado, en FACT_CA, o el periodo, en FACT_E.PER_DESDE y "
       "FACT_E.PER_HASTA.",
       ""},
      {"debit note with neither, in a table without the columns",
       2,
       "cond_iva N(2,0)",
       "",
       {},
       "La nota de debito o credito tipo 2, punto de venta {pos}, nro 1 no indica que ajusta: "
       "la AFIP exige el comprobante asociado, en FACT_CA, o el periodo, en las columnas "
       "PER_DESDE y PER_HASTA (D) que FACT_E no tiene: agreguelas.",
       ""},
      {"credit note with half a period",
       3,
       kPeriod,
       "\"per_desde\": \"" + DayInArgentina(-40) + "\"",
       {},
       "La nota de debito o credito tipo 3, punto de venta {pos}, nro 1 indica solo una fecha "
       "de su periodo asociado. Complete FACT_E.PER_HASTA con el ultimo dia del periodo.",
       ""},
      {"credit note whose period ends before it starts",
       3,
       kPeriod,
       PeriodValues(DayInArgentina(-10), DayInArgentina(-40)),
       {},
       "La nota de debito o credito tipo 3, punto de venta {pos}, nro 1 tiene un periodo "
       "asociado que termina antes de empezar: FACT_E.PER_DESDE " +
           DayInArgentina(-10) + ", FACT_E.PER_HASTA " + DayInArgentina(-40) +
           ". Corrija las fechas.",
       ""},
      {"invoice of a shop that fills a period",
       1,
       kPeriod,
       PeriodValues(DayInArgentina(-40), DayInArgentina(-10)),
       {"<Iva>"},
       "",
       ""},
      // A plain invoice sends none of them, whatever its rows hold.
      {"plain invoice of a shop that fills them",
       1,
       kCredit,
       std::string("\"cbu\": \"") + kCbu + "\", \"transfer\": \"SCA\", \"anulacion\": \"S\"",
       {"<Iva>"},
       "",
       ""},
  };
  // One sandbox serves all the cases, so its call counts and the vouchers it has granted add up
  // from one case to the next.
  Start();
  int pos = 0;
  for (const VoucherCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Raised for refused cases too. If two cases of one type shared a point of sale, the second
    // would again be voucher 1, already granted, and would be confirmed instead of sent.
    ++pos;
    MakeTables(dir_.path(), Tables(c, pos));
    // The count is cumulative, so a refusal is proved by comparing with its value just before the
    // run.
    const long sent_before = sandbox_->Calls("FECAESolicitar");
    ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
    auto rows = FactERows();
    // Stops the test here, because the checks below read rows[0].
    ASSERT_EQ(rows.size(), 1u);
    if (!c.console.empty()) {
      EXPECT_NE(run.out.find(c.console), std::string::npos) << run.out;
    }
    if (c.error.empty()) {
      EXPECT_EQ(rows[0][kError], "") << run.out << sandbox_->Log();
      EXPECT_EQ(rows[0][kCae].size(), 14u);
      // The key is type, point of sale and number: the third case is read under "1|3|1".
      const std::string sent =
          sandbox_->SentDetails()[std::to_string(c.tipo) + "|" + std::to_string(pos) + "|1"];
      ExpectInOrder(sent, c.sent);
      // Types below 201 must go without optional data even when the shop's row fills cbu, transfer
      // and anulacion, as the last case does.
      if (c.tipo < 201) {
        EXPECT_EQ(sent.find("<Opcionales>"), std::string::npos) << sent;
      }
      // Limited to type 1 because a note such as type 3 does send its period, while an invoice
      // must leave it out even when the row has one.
      if (c.tipo == 1) {
        EXPECT_EQ(sent.find("<PeriodoAsoc>"), std::string::npos) << sent;
      }
    } else {
      // The case is const, so the point of sale goes into a copy. Only the first placeholder is
      // replaced, and 5 is its length: the 18th case expects "punto de venta 18".
      std::string error = c.error;
      const size_t at = error.find("{pos}");
      if (at != std::string::npos) error.replace(at, 5, std::to_string(pos));
      // The whole message must match, unlike the console line, so any change to vandrel's wording
      // has to be made here too.
      EXPECT_EQ(rows[0][kError], error) << run.out;
      EXPECT_EQ(rows[0][kCae], "");
      // Only authorisation requests are compared; other calls the run makes to the sandbox do not
      // count against a refusal.
      EXPECT_EQ(sandbox_->Calls("FECAESolicitar"), sent_before) << "sent although refused";
    }
  }
}

}  // namespace
}  // namespace e2e
