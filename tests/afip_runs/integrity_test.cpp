// A CAE in fact_e is never lost or contradicted, a batch run again finishes
// where it stopped, and every failure leaves a record somewhere.
#include "tests/afip_runs/harness.h"

namespace {

const std::string kDefaultApproved = "Felicitaciones: CAE 12345678901234 VTO: 20261225";

std::vector<std::string> LookUp(int nro) {
  std::string n = std::to_string(nro);
  return {"QueryVoucher(1, 3, " + n + ")", "QueriedField(\"CbteFch\")",
          "QueriedField(\"ImpTotal\")", "QueriedField(\"DocTipo\")",
          "QueriedField(\"DocNro\")", "QueriedField(\"MonId\")"};
}

std::vector<std::string> Request(int nro) {
  return {"ResetInvoice()", Invoice(nro, "121, 0, 100, 0"), "AddVat(5, 100, 21)"};
}

// A batch cut short after AFIP granted 41 (its CAE never reached the
// table): run again, 41 is refused as taken, found at AFIP as this very
// sale, recorded, and the batch goes on with 42.
TEST_F(VandrelRun, TakenNumberOfThisSaleIsRecordedAndTheBatchGoesOn) {
  MakeTables(Tables().E(1, 3, 41, 100, 21).E(1, 3, 42, 100, 21));
  Script("Authorize false\nAuthorize true\nErrorCode 10016\nLastAuthorizedNumber 41\n"
         "QueriedCae 11111111111111\nQueriedCaeDue 20250112\n");
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});

  EXPECT_EQ(After(o.calls, LoginCalls().back()),
            Calls({Request(41), {"Authorize(3, 1)", "ErrorCode()", "LastAuthorized(3, 1)",
                                 "LastAuthorizedNumber()"},
                   LookUp(41), {"QueriedCae()", "QueriedCaeDue()"},
                   Request(42), {"Authorize(3, 1)", "ItemResult(0)", "ItemCae(0)",
                                 "ItemCaeDue(0)"}}));
  EXPECT_EQ(o.console, (std::vector<std::string>{
                           "Felicitaciones: CAE 11111111111111 VTO: 20250112",
                           kDefaultApproved}));
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"41|11111111111111|20250112|",
                                                  "42|12345678901234|20261225|"}));
}

// AFIP holds the number for another sale (another date, another total,
// the same figure in another currency):
// the number is at fault, as the diagnosis always said.
TEST_F(VandrelRun, TakenNumberOfAnotherSaleKeepsTheNumberDiagnosis) {
  const std::string message =
      "El nro no se corresponden con lo esperado por la AFIP. Proximo "
      "comprobante esperado:43\r\nActualice el dato FACT_E.NRO con dicho valor.";
  for (const char* answer : {"QueriedField 20240101\n",
                             "QueriedField 20250102\nQueriedField 500.00\n",
                             "QueriedField 20250102\nQueriedField 121.00\nQueriedField 80\n"
                             "QueriedField 20222222223\nQueriedField DOL\n"}) {
    MakeTables(Tables().E(1, 3, 41, 100, 21));
    Script(std::string("Authorize false\nErrorCode 10016\nLastAuthorizedNumber 42\n") +
           answer);
    Outcome o = Vandrel({"aut", "-cuit", kIssuer});
    EXPECT_EQ(Joined(o.console), message) << answer;
    EXPECT_EQ(o.vouchers, std::vector<std::string>{"41|||" + message}) << answer;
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

  EXPECT_EQ(After(o.calls, LoginCalls().back()),
            Calls({Request(15), LookUp(15), {"QueriedCae()", "QueriedCaeDue()"},
                   Request(16), {"Authorize(3, 1)", "ItemResult(0)", "ItemCae(0)",
                                 "ItemCaeDue(0)"}}));
  EXPECT_EQ(o.console, (std::vector<std::string>{
                           "Felicitaciones: CAE 11111111111111 VTO: 20250112",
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
      {"QueriedField 20240101\n",
       held + "la AFIP registra otra venta con ese numero." + check},
      {"QueriedCae 22222222222222\n",
       "El comprobante ya tiene el CAE 11111111111111 en FACT_E, pero la AFIP "
       "informa el CAE 22222222222222." + check},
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
  for (const char* script : {"Login false\nErrorDescription Sin respuesta\n",
                             "QueryVoucher fail Sin conexion\n"}) {
    MakeTables(Tables().E(1, 3, 15, 100, 21,
                          "\"cae\": \"11111111111111\", \"vto\": \"20250112\""));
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
      {"ResultFileCannotBeWritten", "Login false\nErrorDescription Reloj\\nincorrecto\n",
       "missing/r.txt",
       {"Error de login: Reloj", "incorrecto",
        "Cannot create file \"missing/r.txt\". No such file or directory"},
       ""},
      {"ComponentCannotTellItsCode",
       "Login false\nErrorDescription Reloj\\nincorrecto\nErrorCode fail Motor ausente\n",
       "r.txt", {"Error de login: Reloj", "incorrecto"},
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
