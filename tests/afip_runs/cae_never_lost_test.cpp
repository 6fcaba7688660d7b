// A CAE in fact_e is never lost or contradicted, a batch run again finishes
// where it stopped, and every failure leaves a record somewhere.
#include <memory>

#include "tests/afip_runs/harness.h"

namespace {

const std::string kDefaultApproved = "Felicitaciones: CAE 12345678901234 VTO: 20261225";

std::vector<std::string> LookUp(int nro) {
  return Calls({{"QueryVoucher(1, 3, " + std::to_string(nro) + ")"}, RecordCalls()});
}

std::vector<std::string> Request(int nro) {
  return {"ResetInvoice()", Invoice(nro, "121, 0, 100, 0"), "AddVat(5, 100, 21)"};
}

// A batch cut short after AFIP granted 41 (its CAE never reached the
// table): run again, 41 is refused as taken, found at AFIP as this very
// sale, recorded, and the batch goes on with 42.
TEST_F(VandrelRun, TakenNumberOfThisSaleIsRecordedAndTheBatchGoesOn) {
  MakeTables(Tables().E(1, 3, 41, 100, 21).E(1, 3, 42, 100, 21));
  Script(
      "Authorize false\nAuthorize true\nErrorCode 10016\nLastAuthorizedNumber 41\n"
      "QueriedCae 11111111111111\nQueriedCaeDue 20250112\n");
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});

  EXPECT_EQ(
      After(o.calls, LoginCalls().back()),
      Calls({Request(41),
             {"Authorize(3, 1)", "ErrorCode()", "LastAuthorized(3, 1)", "LastAuthorizedNumber()"},
             LookUp(41),
             {"QueriedCae()", "QueriedCaeDue()"},
             Request(42),
             {"Authorize(3, 1)", "ItemResult(0)", "ItemCae(0)", "ItemCaeDue(0)"}}));
  EXPECT_EQ(o.console, (std::vector<std::string>{"Felicitaciones: CAE 11111111111111 VTO: 20250112",
                                                 kDefaultApproved}));
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"41|11111111111111|20250112|",
                                                  "42|12345678901234|20261225|"}));
}

// AFIP holds the number: its CAE is this voucher's only when its record is
// this sale in every field; any other record under the number is named as
// what AFIP holds. The rows: services in dollars at the rows' own quote
// and buyer's condition, 100 at 21 %, 50 exempt, 10 non-taxed and a tax of
// 3. AFIP's record is that sale, but for the field each case sets.
TEST_F(VandrelRun, TakenNumberIsThisSaleOnlyWhenAllOfItMatches) {
  const std::string granted = "Felicitaciones: CAE 12345678901234 VTO: 20261225";
  struct Case {
    const char* name;
    std::string record;  // "Record" lines
    bool this_sale;
  } cases[] = {
      {"AllOfIt", "", true},
      {"TotalWithinHalfACent", "Record ImpTotal 184.004\n", true},
      {"SameCurrencyPayment", "Record CanMisMonExt S\n", false},
      {"Date", "Record CbteFch 20250103\n", false},
      {"DocumentType", "Record DocTipo 86\n", false},
      {"DocumentNumber", "Record DocNro 20222222224\n", false},
      {"Total", "Record ImpTotal 184.01\n", false},
      {"Net", "Record ImpNeto 99.00\n", false},
      {"ExemptAndNonTaxedSwapped", "Record ImpOpEx 10.00\nRecord ImpTotConc 50.00\n", false},
      {"VatRate", "Record Iva/AlicIva[1]/Id 4\nRecord Iva/AlicIva[1]/Importe 10.50\n", false},
      {"VatAmount", "Record Iva/AlicIva[1]/Importe 21.01\n", false},
      {"VatMissing", "Record Iva/AlicIva[1]/Id\n", false},
      {"TaxId", "Record Tributos/Tributo[1]/Id 98\n", false},
      {"TaxAmount", "Record Tributos/Tributo[1]/Importe 3.10\n", false},
      {"Currency", "Record MonId PES\n", false},
      {"Quote", "Record MonCotiz 1050.6\n", false},
      {"Concept", "Record Concepto 3\n", false},
      {"ServiceFrom", "Record FchServDesde 20241202\n", false},
      {"ServiceTo", "Record FchServHasta\n", false},
      {"BuyersCondition", "Record CondicionIVAReceptorId 5\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string header =
        "\"concepto\": 2, \"serv_desde\": \"20241201\", \"serv_hasta\": \"20241231\", "
        "\"moneda\": \"DOL\", \"cotiz\": 1050.5, \"cond_iva\": 1, \"mismon\": \"N\"";
    MakeTables(Tables()
                   .Columns("fact_e",
                            "concepto N(1,0); serv_desde D; serv_hasta D; moneda C(3); "
                            "cotiz N(12,6); cond_iva N(2,0); mismon C(1)")
                   .E(1, 3, 41, 100, 21, header)
                   .E(1, 3, 41, 50, 0, header)
                   .E(1, 3, 41, 10, -1, header)
                   .Tr(1, 3, 41, 99, 100, 3, "Tasa"));
    // Each case asks AFIP: no CAE of an earlier case stands in the journal.
    std::remove((dir_ / "vandrel-cae.log").c_str());
    Script("Authorize false\nErrorCode 10016\nLastAuthorizedNumber 42\n" + c.record);
    Outcome o = Vandrel({"aut", "-cuit", kIssuer});
    // Another sale under the number is named, never met with renumbering
    // advice that would leave its CAE in no table.
    const std::string taken = "La AFIP ya autorizo el nro 41 con el CAE 12345678901234 por $";
    if (c.this_sale) {
      EXPECT_EQ(Joined(o.console), granted);
    } else {
      EXPECT_EQ(Joined(o.console).rfind(taken, 0), 0u) << Joined(o.console);
      EXPECT_NE(Joined(o.console).find(" para otra venta ("), std::string::npos);
    }
    for (const std::string& row : o.vouchers)
      EXPECT_EQ(row.substr(0, c.this_sale ? std::string::npos : 5 + taken.size()),
                c.this_sale ? "41|12345678901234|20261225|" : "41|||" + taken);
  }
}

// Run again over vouchers that already hold their CAE: each is looked up,
// never sent, and the ones still blank are sent.
TEST_F(VandrelRun, RerunLooksUpRecordedVouchersAndSendsTheRest) {
  MakeTables(Tables()
                 .E(1, 3, 15, 100, 21, "\"cae\": \"11111111111111\", \"vto\": \"20250112\"")
                 .E(1, 3, 16, 100, 21));
  Script("QueriedCae 11111111111111\nQueriedCaeDue 20250112\n");
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  // The login comes when AFIP is first needed: after 15 is assembled.
  EXPECT_EQ(After(o.calls, LoginCalls().back()),
            Calls({LookUp(15),
                   {"QueriedCae()", "QueriedCaeDue()"},
                   Request(16),
                   {"Authorize(3, 1)", "ItemResult(0)", "ItemCae(0)", "ItemCaeDue(0)"}}));
  EXPECT_EQ(o.console, (std::vector<std::string>{"Felicitaciones: CAE 11111111111111 VTO: 20250112",
                                                 kDefaultApproved}));
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"15|11111111111111|20250112|",
                                                  "16|12345678901234|20261225|"}));
}

// A recorded CAE that AFIP's record does not bear out is kept, with the
// reason beside it, and nothing more is sent.
TEST_F(VandrelRun, RecordedCaeThatAfipDoesNotBearOutIsKept) {
  const std::string held = "El comprobante tiene el CAE 11111111111111 en FACT_E, pero ";
  const std::string check = " Verifique el comprobante antes de seguir facturando.";
  struct Case {
    std::string script;
    std::string message;
  } cases[] = {
      {"QueryVoucher false\nErrorCode 602\n", held + "la AFIP no lo registra." + check},
      {"Record CbteFch 20240101\n",
       held +
           "la AFIP registra otra venta con ese numero (fecha: FACT_E 20250102, AFIP "
           "20240101)." +
           check},
      {"QueriedCae 22222222222222\n",
       "El comprobante ya tiene el CAE 11111111111111 en FACT_E, pero la AFIP "
       "informa el CAE 22222222222222." +
           check},
  };
  for (const Case& c : cases) {
    MakeTables(Tables()
                   .E(1, 3, 15, 100, 21, "\"cae\": \"11111111111111\", \"vto\": \"20250112\"")
                   .E(1, 3, 16, 100, 21));
    Script(c.script);
    Outcome o = Vandrel({"aut", "-cuit", kIssuer});
    EXPECT_EQ(o.console, std::vector<std::string>{c.message});
    EXPECT_EQ(o.vouchers, (std::vector<std::string>{"15|11111111111111|20250112|" + c.message,
                                                    "16|||" + EndedAt(3, 15, c.message)}));
    for (const std::string& call : o.calls)
      EXPECT_EQ(call.find("Authorize"), std::string::npos) << c.message;
  }
}

// Whatever fails, the CAE an earlier run recorded stays; the error is
// written beside it.
TEST_F(VandrelRun, FailuresNeverEraseARecordedCae) {
  for (const char* script :
       {"Login false\nErrorDescription Sin respuesta\n", "QueryVoucher fail Sin conexion\n"}) {
    MakeTables(Tables().E(1, 3, 15, 100, 21, "\"cae\": \"11111111111111\", \"vto\": \"20250112\""));
    Script(script);
    for (const char* command : {"aut", "cmp"}) {
      Outcome o = Vandrel({command, "-cuit", kIssuer});
      ASSERT_EQ(o.vouchers.size(), 1u);
      EXPECT_EQ(o.vouchers[0].rfind("15|11111111111111|20250112|", 0), 0u)
          << command << " " << script << o.vouchers[0];
      EXPECT_NE(o.vouchers[0], "15|11111111111111|20250112|") << "the error is told";
    }
  }
}

// Each channel of a failure report stands on its own: the table gets the
// error when the result file cannot be written, the file says codigo=0 when
// the component cannot tell its code, and every line ends in CR LF.
TEST_F(VandrelRun, EveryFailureLeavesARecord) {
  const std::string login = "Error de login: Reloj\nincorrecto";
  struct Case {
    const char* name;
    std::string script;
    std::string salida;
    std::vector<std::string> console;
    std::string result_file;
  } cases[] = {
      {"ResultFileCannotBeWritten",
       "Login false\nErrorDescription Reloj\\nincorrecto\n",
       "missing/r.txt",
       {"Error de login: Reloj", "incorrecto",
        "Cannot create file \"missing/r.txt\". No such file or directory"},
       ""},
      {"ComponentCannotTellItsCode",
       "Login false\nErrorDescription Reloj\\nincorrecto\nErrorCode fail Motor ausente\n",
       "r.txt",
       {"Error de login: Reloj", "incorrecto"},
       "codigo=0\r\ndescripcion=Error de login: Reloj\r\nincorrecto\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTables(Tables().E(1, 3, 15, 100, 21));
    Script(c.script);
    Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", c.salida});
    EXPECT_EQ(o.console, c.console);
    EXPECT_EQ(o.result_file, c.result_file);
    EXPECT_EQ(o.vouchers, std::vector<std::string>{"15|||" + login});
  }
}

}  // namespace

namespace {

// Marks a file or folder immutable, which even root cannot write, for as
// long as it lives.
class Immutable {
 public:
  explicit Immutable(const std::string& path) : path_(path) {
    on_ = testing_support::RunProcess({"/usr/bin/chattr", "+i", path_}).exit_code == 0;
  }
  ~Immutable() {
    if (on_) testing_support::RunProcess({"/usr/bin/chattr", "-i", path_});
  }
  bool On() const { return on_; }

 private:
  std::string path_;
  bool on_ = false;
};

// Before anything is sent, the run makes sure a CAE could be written where
// it goes; otherwise it says why and what to do, and nothing reaches AFIP.
TEST_F(VandrelRun, NothingIsSentWhenTheCaeCouldNotBeWritten) {
  const std::string table = "La tabla FACT_E (" + (dir_ / "fact_e.dbf") + ") ";
  const std::string nothing = " No se envio nada a la AFIP.";
  struct Case {
    const char* name;
    std::string columns;    // of fact_e, besides its own or instead of them
    std::string immutable;  // "" none, else a path under the folder ("." the folder)
    std::string message;
    bool error_in_rows;  // the refusal can still go into error
  } cases[] = {
      {"MemoColumn", "notas M", "",
       table +
           "tiene campos memo: vandrel puede leerla pero no escribir en ella. Quite los "
           "campos memo de la tabla en la aplicacion y ejecute lo mismo de nuevo." +
           nothing,
       false},
      {"ReadOnlyTable", "", "fact_e.dbf",
       table +
           "es de solo lectura: vandrel no puede escribir en ella. Dele permiso de "
           "escritura al usuario que ejecuta vandrel y ejecute lo mismo de nuevo." +
           nothing,
       false},
      {"CaeColumnTooNarrow", "cae C(10)", "",
       "La columna FACT_E.CAE no puede guardar entero el CAE: debe ser de texto, C(14). "
       "Cambiela en la tabla y ejecute lo mismo de nuevo." +
           nothing,
       true},
      {"ReadOnlyFolder", "", ".",
       "No se puede escribir en la carpeta " + dir_.path() + "/ de vandrel y las tablas (", true},
  };
  std::string untried;  // where this system lets nobody mark a file immutable
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* command : {"aut", "cmp"}) {
      Tables tables = Tables().E(1, 3, 15, 100, 21);
      if (!c.columns.empty()) tables.Columns("fact_e", c.columns);
      MakeTables(tables);
      std::string path = c.immutable == "." ? dir_.path() : dir_ / c.immutable;
      std::unique_ptr<Immutable> locked;
      std::remove((dir_ / "calls.log").c_str());  // which a locked folder keeps
      if (!c.immutable.empty()) {
        locked = std::make_unique<Immutable>(path);
        if (!locked->On()) {
          untried += std::string(c.name) + " ";
          continue;
        }
      }
      Outcome o = Vandrel({command, "-cuit", kIssuer});
      locked.reset();

      EXPECT_EQ(o.calls, std::vector<std::string>{}) << command;
      ASSERT_FALSE(o.console.empty()) << command;
      EXPECT_EQ(o.console[0].rfind(c.message, 0), 0u) << command << "\n" << o.console[0];
      ASSERT_EQ(o.vouchers.size(), 1u);
      // The message up to a path, which the Windows build writes in its own
      // form ("Z:\\tmp\\...").
      if (c.error_in_rows)
        EXPECT_EQ(
            o.vouchers[0].rfind("15|||" + c.message.substr(0, c.message.find(dir_.path())), 0), 0u)
            << o.vouchers[0];
      else EXPECT_EQ(o.vouchers[0], "15|||");
    }
  }
  if (!untried.empty()) GTEST_SKIP() << "chattr +i failed, not tried: " << untried;
}

}  // namespace
