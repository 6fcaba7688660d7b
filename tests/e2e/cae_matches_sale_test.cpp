// A CAE goes only to the sale AFIP authorised, end to end: vouchers granted
// by the sandbox, their rows then changed as a shop might change them, and
// vandrel run again over them.
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

// A row of voucher nro of point of sale `pos` (a "B" voucher), with JSON
// members of `extra` after the usual ones (a buyer, a CAE).
std::string RowOf(int pos, int nro, double parcial, double iva, const std::string& extra = "") {
  std::string row = Row(pos, nro, parcial, iva);
  if (extra.empty()) return row;
  row.pop_back();
  return row + ", " + extra + "}";
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string Cae(const std::string& cae, const std::string& vto) {
  return "\"cae\": \"" + cae + "\", \"vto\": \"" + vto + "\"";
}

struct ChangedSale {
  const char* name;
  const char* command;
  // Voucher 2's rows as the second run finds them, given its point of sale
  // and its CAE members (empty when the case clears them).
  std::vector<std::string> (*rows)(int pos, const std::string& cae);
  bool keep_cae;     // voucher 2's rows keep the CAE they were granted
  bool this_sale;    // AFIP's record is still the rows' sale
  const char* told;  // a part of the error when it is not
};

// Voucher 2 as granted: 100 at 21 %, 50 exempt, 10 non-taxed.
std::vector<std::string> Granted(int pos, const std::string& cae) {
  return {RowOf(pos, 2, 100, 21, cae), RowOf(pos, 2, 50, 0, cae), RowOf(pos, 2, 10, -1, cae)};
}
// The same total, 181, split otherwise: 100 at 10.5 %, 60.5 exempt.
std::vector<std::string> OtherRate(int pos, const std::string& cae) {
  return {RowOf(pos, 2, 100, 10.5, cae), RowOf(pos, 2, 60.5, 0, cae), RowOf(pos, 2, 10, -1, cae)};
}
std::vector<std::string> ExemptAndNonTaxedSwapped(int pos, const std::string& cae) {
  return {RowOf(pos, 2, 100, 21, cae), RowOf(pos, 2, 10, 0, cae), RowOf(pos, 2, 50, -1, cae)};
}
std::vector<std::string> OtherBuyerAndAmount(int pos, const std::string& cae) {
  std::string buyer = "\"tipodoc\": 96, \"cuit\": 30111222" + (cae.empty() ? "" : ", " + cae);
  return {RowOf(pos, 2, 200, 21, buyer), RowOf(pos, 2, 50, 0, buyer), RowOf(pos, 2, 10, -1, buyer)};
}

const ChangedSale kChanges[] = {
    {"AutUnchangedWithoutItsCae", "aut", Granted, false, true, ""},
    {"AutOtherRateKeepingItsCae", "aut", OtherRate, true, false,
     "la AFIP registra otra venta con ese numero (exento: FACT_E 60.50, AFIP 50.00; IVA "
     "10.5 % base imponible: FACT_E 100.00, AFIP (no informado)"},
    // The journal names the sale AFIP holds under the number: renumbering
    // advice would leave its CAE in no table.
    {"AutOtherRateWithoutItsCae", "aut", OtherRate, false, false,
     "La AFIP ya autorizo el nro 2 con el CAE "},
    {"AutExemptAndNonTaxedSwapped", "aut", ExemptAndNonTaxedSwapped, false, false,
     "La AFIP ya autorizo el nro 2 con el CAE "},
    {"CmpUnchangedWithoutItsCae", "cmp", Granted, false, true, ""},
    {"CmpOtherBuyerAndAmount", "cmp", OtherBuyerAndAmount, false, false,
     "La AFIP registra otra venta con este numero (tipo de documento: FACT_E 96, AFIP 99; "
     "documento: FACT_E 30111222, AFIP 0; total: FACT_E 302.00, AFIP 181.00; neto"},
    {"CmpOtherRateKeepingItsCae", "cmp", OtherRate, true, false,
     "La AFIP registra otra venta con este numero"},
};

// Each case on a point of sale of its own: vouchers 1 and 2 granted, then
// voucher 2's rows changed (or not) and the command run again over it.
TEST_F(VandrelE2e, AfipsCaeGoesOnlyToTheSaleItAuthorised) {
  Start();
  int pos = 0;
  for (const ChangedSale& c : kChanges) {
    SCOPED_TRACE(c.name);
    ++pos;
    std::string p = std::to_string(pos);
    MakeTables(dir_.path(), FactE(Joined({{RowOf(pos, 1, 100, 21)}, Granted(pos, "")})));
    ProcessResult first = Vandrel({"aut", "-cuit", kIssuerCuit});
    ASSERT_EQ(Count(first.out, "Felicitaciones"), 2) << first.out << sandbox_->Log();
    const std::string cae1 = sandbox_->Granted()["6|" + p + "|1"];
    const std::string cae2 = sandbox_->Granted()["6|" + p + "|2"];
    std::string vto = FactERows()[0][kVto];

    MakeTables(dir_.path(), FactE(Joined({{RowOf(pos, 1, 100, 21, Cae(cae1, vto))},
                                          c.rows(pos, c.keep_cae ? Cae(cae2, vto) : "")})));
    ProcessResult again = Vandrel({c.command, "-cuit", kIssuerCuit, "-tipo", "6", "-pos", p,
                                   "-desde", "1", "-hasta", "2", "-salida", "r.txt"});

    EXPECT_EQ(sandbox_->Granted().size(), 2u * pos) << "nothing is granted again";
    for (const auto& r : FactERows()) {
      if (r[kNro] == "1") {
        EXPECT_EQ(r[kCae], cae1);
        continue;
      }
      if (c.this_sale) {
        EXPECT_EQ(r[kCae], cae2);
        EXPECT_EQ(r[kError], "");
      } else {
        EXPECT_EQ(r[kCae], c.keep_cae ? cae2 : "") << "AFIP's CAE is not the changed sale's";
        EXPECT_NE(r[kError].find(c.told), std::string::npos) << r[kError];
      }
    }
    std::string result = ReadFile(dir_ / "r.txt");
    if (c.this_sale) {
      EXPECT_EQ(result.rfind("cae=" + cae2 + "\r\n", 0), 0u) << result;
    } else {
      EXPECT_NE(again.out.find(c.told), std::string::npos) << again.out;
      EXPECT_EQ(result.rfind("codigo=", 0), 0u) << result;
    }
  }
}

// What a shop sees when something is wrong is Spanish, and names the
// column, the voucher or the parameter, and what to do; none of it reaches
// AFIP.
TEST_F(VandrelE2e, MessagesNameWhatToCorrect) {
  Start();
  const std::string fecha = TodayInArgentina();
  struct Case {
    const char* name;
    std::string tables;  // JSON of make_tables
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> lines;  // after the command line, each a line's start
  } cases[] = {
      {"BuyersConditionOutOfRange",
       "{\"fact_e\": [" + RowOf(1, 1, 100, 21, "\"cond_iva\": -5") +
           "], \"columns\": {\"fact_e\": \"cond_iva N(2,0)\"}}",
       {"aut", "-cuit", kIssuerCuit},
       {},
       {"FACT_E.COND_IVA del comprobante tipo 6, punto de venta 1, nro 1 tiene -5, que no es "
        "un codigo de condicion frente al IVA: indique el del comprador"}},
      {"DateWithHyphens",
       "{}",
       {"adf", "-parcial", "100", "-cuit", "0", "-nro", "1", "-pos", "1", "-tipo_comp", "6",
        "-tipo_doc", "99", "-fecha", "2026-12-15", "-iva", "21"},
       {},
       {"'2026/-1/2-' is not a valid date",
        "El parametro -fecha (2026-12-15) debe ser una fecha AAAAMMDD, como 20261215."}},
      {"PlainHttpHost",
       FactE({RowOf(1, 1, 100, 21)}),
       {"aut", "-cuit", kIssuerCuit},
       {{"VANDREL_WSAA_TEST_HOST", "http://127.0.0.1:9"}},
       {"Error de login: "}},
      {"NotADbaseTable",
       FactE({RowOf(1, 1, 100, 21)}),
       {"aut", "-cuit", kIssuerCuit},
       {},
       {"La tabla FACT_TR (" + (dir_ / "fact_tr.dbf") +
        "): no es un archivo dBase III que vandrel pueda usar: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTables(dir_.path(), c.tables);
    if (std::string(c.name) == "NotADbaseTable")
      testing_support::WriteFile(dir_ / "fact_tr.dbf", "id;base;alic\n1;100;3\n");
    ProcessOptions o = Options();
    for (const auto& e : c.env) o.env.push_back(e);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), dir_ / "vandrel");
    ProcessResult r = RunProcess(args, o);
    std::vector<std::string> lines;
    std::stringstream out(r.out);
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), c.lines.size() + 1) << r.out;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(lines[i + 1].rfind(c.lines[i], 0), 0u) << lines[i + 1];
    EXPECT_EQ(r.out.find("se corto la comunicacion"), std::string::npos) << r.out;
    if (std::string(c.name) == "PlainHttpHost") {
      EXPECT_NE(r.out.find("la direccion http://127.0.0.1:9/ws/services/LoginCms no es "
                           "https://: los servicios de la AFIP solo se usan por HTTPS"),
                std::string::npos)
          << r.out;
    }
  }
  EXPECT_TRUE(sandbox_->Granted().empty());
}

}  // namespace
}  // namespace e2e
