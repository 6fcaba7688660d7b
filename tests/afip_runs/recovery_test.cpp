// A request whose answer is lost is settled by asking AFIP; a failure after
// the answer arrived is never taken for a lost answer.
#include <algorithm>

#include "tests/afip_runs/harness.h"

namespace {

const char kServerSilent[] =
    "El servidor no ha respondido a la solicitud. Por favor, verifique si el "
    "CAE se obtuvo antes de seguir facturando.";
const char kNotReached[] =
    "La solicitud no llego a la AFIP: el comprobante no fue autorizado y "
    "puede enviarse de nuevo.";

// The look-up of voucher 15 and the comparison of AFIP's record with it.
const std::vector<std::string> kLookUp15 = Calls({{"QueryVoucher(1, 3, 15)"}, RecordCalls()});

// Voucher 15 carries the error of an earlier run; 16 follows it.
Tables TwoVouchers() {
  return Tables().E(1, 3, 15, 100, 21, "\"error\": \"Error anterior\"").E(1, 3, 16, 200, 21);
}

std::vector<std::string> Request(int nro) {
  if (nro == 15)
    return {"ResetInvoice()", Invoice(15, "121, 0, 100, 0"), "AddVat(5, 100, 21)",
            "Authorize(3, 1)"};
  return {"ResetInvoice()", Invoice(16, "242, 0, 200, 0"), "AddVat(5, 200, 42)", "Authorize(3, 1)"};
}

const std::vector<std::string> kApproved = {"ItemResult(0)", "ItemCae(0)", "ItemCaeDue(0)"};
const std::string kApprovedLine = "Felicitaciones: CAE 12345678901234 VTO: 20261225";
const std::string kSixteenApproved = "16|12345678901234|20261225|";

struct LostCase {
  const char* name;
  std::string script;
  std::vector<std::string> lookup;  // calls between the two requests
  std::vector<std::string> console;
  std::string voucher15;
  bool goes_on;  // the run goes on with voucher 16
};

std::ostream& operator<<(std::ostream& os, const LostCase& c) { return os << c.name; }

std::vector<LostCase> LostCases() {
  return {
      {"FoundByLookUp",
       "Authorize fail Connection reset by peer\nQueriedCae 11111111111111\n"
       "QueriedCaeDue 20250112\n",
       Calls({kLookUp15, {"QueriedCae()", "QueriedCaeDue()"}}),
       {"Felicitaciones: CAE 11111111111111 VTO: 20250112", kApprovedLine},
       "15|11111111111111|20250112|",
       true},
      // AFIP holds the number for another sale (here another date): its
      // CAE is not this voucher's.
      {"NumberHeldForAnotherSale",
       "Authorize fail Connection reset by peer\nRecord CbteFch 20250101\n",
       kLookUp15,
       {kServerSilent},
       std::string("15|||") + kServerSilent,
       false},
      // AFIP never got it: the voucher says it can be sent again, and no
      // later voucher is sent into the gap it leaves.
      {"NotAtAfip",
       "Authorize fail Operation timed out\nQueryVoucher false\nErrorCode 602\n",
       {"QueryVoucher(1, 3, 15)", "ErrorCode()"},
       {kNotReached},
       std::string("15|||") + kNotReached,
       false},
      {"LookUpCannotTell",
       "Authorize fail Operation timed out\nQueryVoucher false\nErrorCode 600\n",
       {"QueryVoucher(1, 3, 15)", "ErrorCode()"},
       {kServerSilent},
       std::string("15|||") + kServerSilent,
       false},
      {"LookUpFails",
       "Authorize fail Operation timed out\nQueryVoucher fail Host unreachable\n",
       {"QueryVoucher(1, 3, 15)"},
       {kServerSilent},
       std::string("15|||") + kServerSilent,
       false},
      {"LookUpAnswerUnreadable",
       "Authorize fail Operation timed out\nQueriedCaeDue fail Respuesta ilegible\n",
       Calls({kLookUp15, {"QueriedCae()", "QueriedCaeDue()"}}),
       {kServerSilent},
       std::string("15|||") + kServerSilent,
       false},
  };
}

class LostAnswerTest : public VandrelRun, public ::testing::WithParamInterface<LostCase> {};

// Debug 1 is on: the recovery itself writes no dumps.
TEST_P(LostAnswerTest, IsSettledByAskingAfip) {
  const LostCase& c = GetParam();
  MakeTables(TwoVouchers());
  Script(c.script);
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-debug", "1"});

  std::vector<std::string> expected = Calls({LoginCalls(), Request(15), c.lookup});
  if (c.goes_on)
    expected = Calls({expected, Request(16), {"RequestXml()", "ResponseXml()"}, kApproved});
  EXPECT_EQ(o.calls, expected);
  EXPECT_EQ(o.console, c.console);
  // Not sent after a voucher that ended the run: its rows say so.
  const std::string ended = EndedAt(3, 15, c.voucher15.substr(c.voucher15.rfind('|') + 1));
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{c.voucher15,
                                                  c.goes_on ? kSixteenApproved : "16|||" + ended}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LostAnswerTest, ::testing::ValuesIn(LostCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct AfterAnswerCase {
  const char* name;
  std::string script;
  std::vector<std::string> args;
  std::string last_call;  // the call that failed
  std::string message;
};

std::ostream& operator<<(std::ostream& os, const AfterAnswerCase& c) { return os << c.name; }

class FailureAfterAnswerTest : public VandrelRun,
                               public ::testing::WithParamInterface<AfterAnswerCase> {};

TEST_P(FailureAfterAnswerTest, IsReportedUnchangedWithoutLookUp) {
  const AfterAnswerCase& c = GetParam();
  MakeTables(TwoVouchers());
  Script(c.script);
  std::vector<std::string> args = {"aut", "-cuit", kIssuer};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Outcome o = Vandrel(args);

  ASSERT_FALSE(o.calls.empty());
  EXPECT_EQ(o.calls.back(), c.last_call);
  for (const std::string& call : o.calls)
    EXPECT_EQ(call.find("QueryVoucher"), std::string::npos) << call;
  EXPECT_EQ(o.console, std::vector<std::string>{c.message});
  EXPECT_EQ(o.vouchers,
            (std::vector<std::string>{"15|||" + c.message, "16|||" + EndedAt(3, 15, c.message)}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureAfterAnswerTest,
    ::testing::Values(AfterAnswerCase{"ResultUnreadable",
                                      "ItemResult fail Respuesta ilegible\n",
                                      {},
                                      "ItemResult(0)",
                                      "Respuesta ilegible"},
                      AfterAnswerCase{"CaeDueUnreadable",
                                      "ItemCaeDue fail Respuesta ilegible\n",
                                      {},
                                      "ItemCaeDue(0)",
                                      "Respuesta ilegible"},
                      AfterAnswerCase{"DumpFails",
                                      "RequestXml fail Sin documento\n",
                                      {"-debug", "1"},
                                      "RequestXml()",
                                      "Sin documento"},
                      AfterAnswerCase{
                          "ErrorDescriptionFails",
                          "Authorize false\nErrorCode 10015\nErrorDescription fail Sin texto\n",
                          {},
                          "ErrorDescription()",
                          "Sin texto"},
                      AfterAnswerCase{"ObservationUnreadable",
                                      "ItemResult R\nObservationCode fail Sin observaciones\n",
                                      {},
                                      "ObservationCode(0)",
                                      "Sin observaciones"},
                      AfterAnswerCase{"DiagnosisCallFails",
                                      "Authorize false\nErrorCode 10016\n"
                                      "LastAuthorizedNumber fail Conexion perdida\n",
                                      {},
                                      "LastAuthorizedNumber()",
                                      "Conexion perdida"}),
    [](const auto& info) { return std::string(info.param.name); });

// The CAE went into fact_e, then the result file could not be written: the
// failure is reported as it is, AFIP is not asked again, and the CAE stays.
TEST_F(VandrelRun, ResultFileFailureAfterCaeKeepsTheCae) {
  MakeTables(TwoVouchers());
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "missing/r.txt"});

  for (const std::string& call : o.calls)
    EXPECT_EQ(call.find("QueryVoucher"), std::string::npos) << call;
  ASSERT_GE(o.console.size(), 2u);
  EXPECT_EQ(o.console[0], kApprovedLine);
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"15|12345678901234|20261225|",
                                                  "16|||" + EndedAt(3, 15, o.console[1])}));
}

}  // namespace
