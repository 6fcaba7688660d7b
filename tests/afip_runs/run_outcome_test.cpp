// What both runs share (the selection, the endpoints, the login), the walk
// over several vouchers, and how a run that fails part-way leaves things.
#include <algorithm>
#include <filesystem>

#include "tests/afip_runs/harness.h"

namespace {

namespace ts = testing_support;

class BothRuns : public VandrelRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(BothRuns, EmptySelectionCallsNothing) {
  MakeTables(Tables().E(1, 3, 15, 100, 21));
  Outcome o = Vandrel(
      {GetParam(), "-cuit", kIssuer, "-tipo", "1", "-pos", "3", "-desde", "20", "-hasta", "30"});

  EXPECT_EQ(o.calls, std::vector<std::string>{});
  EXPECT_EQ(o.console, std::vector<std::string>{"No se encontrado el comprobante especificado"});
  EXPECT_EQ(o.vouchers, std::vector<std::string>{"15|||"});
}

TEST_P(BothRuns, RefusedLoginIsReportedAgainstTheFirstVoucher) {
  struct Case {
    std::string description, message, in_table;
  };
  for (const Case& c : {Case{"Certificado vencido", "Error de login: Certificado vencido",
                             "Error de login: Certificado vencido"},
                        // The table keeps no trailing blank.
                        Case{"", "Error de login: ", "Error de login:"}}) {
    SCOPED_TRACE(c.description);
    MakeTables(Tables().E(6, 2, 16, 100, 21).E(1, 3, 15, 100, 21));
    Script("Login false\nErrorDescription " + c.description + "\n");
    Outcome o = Vandrel({GetParam(), "-cuit", kIssuer});

    EXPECT_EQ(o.calls, Calls({LoginAttemptCalls(), {"ErrorDescription()"}}));
    EXPECT_EQ(o.console, std::vector<std::string>{c.message});
    EXPECT_EQ(o.vouchers, (std::vector<std::string>{"16|||" + EndedAt(3, 15, c.in_table),
                                                    "15|||" + c.in_table}));
  }
}

TEST_P(BothRuns, ModeChoosesTheEndpoints) {
  MakeTables(Tables().E(1, 3, 15, 100, 21));
  struct Case {
    std::vector<std::string> mode;
    const char* endpoints;
  };
  for (const Case& c : {Case{{}, "test"}, Case{{"-modo", "0"}, "test"},
                        Case{{"-modo", "7"}, "prod"}, Case{{"-modo", "-1"}, "prod"}}) {
    std::vector<std::string> args = {GetParam(), "-cuit", kIssuer};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    // A voucher that needs AFIP each time: one confirmed by the journal
    // would need no login.
    MakeTables(Tables().E(1, 3, 15, 100, 21));
    std::filesystem::remove(dir_ / "vandrel-cae.log");
    Outcome o = Vandrel(args);
    // The login comes when AFIP is first needed (after the voucher is
    // assembled, for aut).
    auto login = std::find(o.calls.begin(), o.calls.end(), LoginAttemptCalls(c.endpoints)[0]);
    ASSERT_GE(o.calls.end() - login, 3) << Joined(c.mode);
    EXPECT_EQ(std::vector<std::string>(login, login + 3), LoginAttemptCalls(c.endpoints))
        << Joined(c.mode);
  }
}

// Debug 1 dumps each exchange into the current directory, not the
// program's folder; any other value dumps nothing. The dumps are in the
// ANSI code page and their declaration says so.
TEST_P(BothRuns, DebugOneDumpsTheExchange) {
  MakeTables(Tables().E(1, 3, 15, 100, 21));
  std::string work = dir_ / "work";
  std::filesystem::create_directory(work);
  Script(
      "RequestXml <?xml version=\"1.0\" encoding=\"utf-8\"?>\\n<soap>\\n"
      "<pedido>Canci\u00f3n</pedido>\\n</soap>\n"
      "ResponseXml <soap><respuesta/></soap>\n");
  std::string sent =
      std::string(GetParam()) == "aut" ? "Authorize(3, 1)" : "QueryVoucher(1, 3, 15)";

  Outcome o = Vandrel({GetParam(), "-cuit", kIssuer, "-debug", "1"}, work);
  std::vector<std::string> after = After(o.calls, sent);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[0], "RequestXml()");
  EXPECT_EQ(after[1], "ResponseXml()");
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";
  EXPECT_EQ(ts::ReadFile(work + "/request.xml"),
            declaration + "<soap>\r\n<pedido>Canci\xf3n</pedido>\r\n</soap>\r\n");
  EXPECT_EQ(ts::ReadFile(work + "/response.xml"), declaration + "<soap><respuesta/></soap>\r\n");
  EXPECT_FALSE(ts::FileExists(dir_ / "request.xml"));

  std::filesystem::remove(work + "/request.xml");
  std::filesystem::remove(work + "/response.xml");
  // A fresh batch: the CAE journal would complete the rows without a request.
  std::filesystem::remove(dir_ / "vandrel-cae.log");
  MakeTables(Tables().E(1, 3, 15, 100, 21));
  o = Vandrel({GetParam(), "-cuit", kIssuer, "-debug", "2"}, work);
  EXPECT_EQ(After(o.calls, sent).size(), after.size() - 2) << Joined(o.calls);
  EXPECT_FALSE(ts::FileExists(work + "/request.xml"));
  EXPECT_FALSE(ts::FileExists(work + "/response.xml"));
}

INSTANTIATE_TEST_SUITE_P(Commands, BothRuns, ::testing::Values("aut", "cmp"),
                         [](const auto& info) { return std::string(info.param); });

// Over every voucher, the walk goes by number alone, whatever the type and
// point of sale, and each request starts empty.
TEST_F(VandrelRun, EveryVoucherInNumberOrder) {
  MakeTables(Tables()
                 .E(6, 2, 20, 100, 21)
                 .E(1, 3, 15, 50, 10.5)
                 .Tr(1, 3, 15, 7, 10, 3, "IIBB")
                 .E(1, 2, 17, 200, 27));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  std::vector<std::string> approved = {"ItemResult(0)", "ItemCae(0)", "ItemCaeDue(0)"};
  EXPECT_EQ(o.calls,
            Calls({LoginCalls(),
                   {"ResetInvoice()", Invoice(15, "55.55, 0, 50, 0"), "AddVat(4, 50, 5.25)",
                    "AddTax(7, \"IIBB\", 10, 3, 0.3)", "Authorize(3, 1)"},
                   approved,
                   {"ResetInvoice()", Invoice(17, "254, 0, 200, 0"), "AddVat(6, 200, 54)",
                    "Authorize(2, 1)"},
                   approved,
                   {"ResetInvoice()", Invoice(20, "121, 0, 100, 0"), "AddVat(5, 100, 21)",
                    "Authorize(2, 6)"},
                   approved}));
  EXPECT_EQ(o.console.size(), 3u);
}

// A range takes only its own type, point of sale and numbers, both ends
// included.
TEST_F(VandrelRun, RangeSelectsItsVouchersOnly) {
  MakeTables(Tables()
                 .E(1, 3, 14, 100, 21)
                 .E(1, 3, 15, 100, 21)
                 .E(1, 3, 16, 100, 21)
                 .E(1, 3, 17, 100, 21)
                 .E(1, 4, 16, 100, 21)
                 .E(6, 3, 16, 100, 21));
  Outcome o =
      Vandrel({"aut", "-cuit", kIssuer, "-tipo", "1", "-pos", "3", "-desde", "15", "-hasta", "16"});

  const std::string cae = "12345678901234|20261225|";
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"14|||", "15|" + cae, "16|" + cae, "17|||",
                                                  "16|||", "16|||"}));
}

// The third of four vouchers fails: the first two keep their CAE, the
// third holds the failure, the fourth is never sent and its rows say where
// the run ended; the console tells the two CAEs and the failure, the
// result file ends with the failure. A plain failure (no voucher key)
// lands on the voucher at hand too.
TEST_F(VandrelRun, FailureOnTheThirdVoucher) {
  struct Case {
    const char* name;
    std::string script;
    std::string message;
    std::string code;  // the result file's: AFIP's for its refusal
  };
  const std::string cae_lines = "ItemCae 11111111111111\nItemCae 22222222222222\n";
  for (const Case& c :
       {Case{"refused",
             cae_lines + "ItemResult A\nItemResult A\nItemResult R\n"
                         "ObservationCode 10048\nObservationText Rechazado\n",
             "Rechazado", "10048"},
        Case{"plain failure", cae_lines + "AddVat ok\nAddVat ok\nAddVat fail Importe invalido\n",
             "Importe invalido", "0"}}) {
    SCOPED_TRACE(c.name);
    // A fresh batch: the CAE journal would complete the rows without a request.
    std::filesystem::remove(dir_ / "vandrel-cae.log");
    MakeTables(Tables()
                   .E(1, 3, 15, 100, 21)
                   .E(1, 3, 16, 100, 21)
                   .E(1, 3, 17, 100, 21)
                   .E(1, 3, 18, 100, 21));
    Script(c.script);
    Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-tipo", "1", "-pos", "3", "-desde", "15",
                         "-hasta", "18", "-salida", "r.txt"});

    EXPECT_EQ(o.console, (std::vector<std::string>{
                             "Felicitaciones: CAE 11111111111111 VTO: 20261225",
                             "Felicitaciones: CAE 22222222222222 VTO: 20261225", c.message}));
    EXPECT_EQ(o.result_file, "codigo=" + c.code + "\r\ndescripcion=" + c.message + "\r\n");
    EXPECT_EQ(o.vouchers, (std::vector<std::string>{
                              "15|11111111111111|20261225|", "16|22222222222222|20261225|",
                              "17|||" + c.message, "18|||" + EndedAt(3, 17, c.message)}));
    for (const std::string& call : o.calls)
      EXPECT_EQ(call.find(", 18, 18,"), std::string::npos) << call;
  }
}

}  // namespace

namespace {

// The component's warning after the login (a certificate about to expire)
// is on the console before any voucher.
TEST_F(VandrelRun, LoginWarningIsShownBeforeTheVouchers) {
  MakeTables(Tables().E(1, 3, 15, 100, 21));
  Script("LoginWarning El certificado vence en 10 dias\n");
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});
  EXPECT_EQ(o.console,
            (std::vector<std::string>{"El certificado vence en 10 dias",
                                      "Felicitaciones: CAE 12345678901234 VTO: 20261225"}));
}

}  // namespace
