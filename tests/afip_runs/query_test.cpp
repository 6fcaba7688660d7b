// The "cmp" run: every selected voucher is looked up at AFIP, and the CAE
// of those AFIP holds is recorded as a granted one is.
#include "tests/support/afip_qr.h"
#include "tests/afip_runs/harness.h"

namespace {

// AFIP's record of a voucher below, as the QR code takes it: once per
// voucher found.
const std::string kRecord = AfipRecord("20250102", "121.00", "80", "20222222223", "PES", "1");

// 15 already holds its CAE (with an outdated due date), 16 an old error,
// 17 the error of a lost answer.
Tables ThreeVouchers(const std::string& cae15 = "11111111111111") {
  return Tables()
      .E(1, 3, 15, 100, 21, "\"cae\": \"" + cae15 + "\", \"vto\": \"20240101\"")
      .E(1, 3, 16, 100, 21, "\"error\": \"Error anterior\"")
      .E(1, 3, 17, 100, 21, "\"error\": \"El servidor no ha respondido\"");
}

TEST_F(VandrelRun, QueryRecordsWhatAfipHolds) {
  MakeTables(ThreeVouchers());
  Script(
      "QueryVoucher true\nQueryVoucher false\nQueryVoucher true\nErrorCode 602\n"
      "QueriedCae 11111111111111\nQueriedCae 33333333333333\n"
      "QueriedCaeDue 20250110\nQueriedCaeDue 20250130\n" +
      kRecord + kRecord);
  Outcome o = Vandrel({"cmp", "-cuit", kIssuer, "-tipo", "1", "-pos", "3", "-desde", "15", "-hasta",
                       "17", "-debug", "1", "-salida", "r.txt"});

  // Nothing is sent for authorisation; a voucher AFIP lacks is still dumped.
  EXPECT_EQ(o.calls, Calls({LoginCalls(),
                            {"QueryVoucher(1, 3, 15)", "RequestXml()", "ResponseXml()"},
                            RecordCalls(),
                            {"QueriedCae()", "QueriedCaeDue()", "QueryVoucher(1, 3, 16)",
                             "RequestXml()", "ResponseXml()", "ErrorCode()",
                             "QueryVoucher(1, 3, 17)", "RequestXml()", "ResponseXml()"},
                            RecordCalls(),
                            {"QueriedCae()", "QueriedCaeDue()"}}));
  EXPECT_EQ(o.console,
            (std::vector<std::string>{"Felicitaciones: CAE 11111111111111 VTO: 20250110",
                                      "Felicitaciones: CAE 33333333333333 VTO: 20250130"}));
  EXPECT_EQ(o.result_file, "cae=33333333333333\r\nvencimiento=20250130\r\nqr=" +
                               testing_support::ReadAfipQr(dir_ / "qr/20111111112-1-3-17.png").url +
                               "\r\n");
  EXPECT_EQ(o.vouchers,
            (std::vector<std::string>{"15|11111111111111|20250110|", "16|||Error anterior",
                                      "17|33333333333333|20250130|"}));
}

// Over every voucher, each is looked up and recorded under its own type
// and point of sale.
TEST_F(VandrelRun, QueryLooksEachVoucherUpUnderItsOwnTypeAndPointOfSale) {
  MakeTables(Tables().E(6, 4, 16, 100, 21).E(1, 3, 15, 100, 21));
  Script("QueriedCae 11111111111111\nQueriedCae 66666666666666\n" + kRecord + kRecord);
  Outcome o = Vandrel({"cmp", "-cuit", kIssuer, "-salida", "r.txt"});

  EXPECT_EQ(After(o.calls, LoginCalls().back()),
            Calls({{"QueryVoucher(1, 3, 15)"},
                   RecordCalls(),
                   {"QueriedCae()", "QueriedCaeDue()", "QueryVoucher(6, 4, 16)"},
                   RecordCalls(),
                   {"QueriedCae()", "QueriedCaeDue()"}}));
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"16|66666666666666|20261225|",
                                                  "15|11111111111111|20261225|"}));
  EXPECT_EQ(o.result_file, "cae=66666666666666\r\nvencimiento=20261225\r\nqr=" +
                               testing_support::ReadAfipQr(dir_ / "qr/20111111112-6-4-16.png").url +
                               "\r\n");
}

// AFIP names another CAE than the one in the rows: the rows keep theirs,
// the error says so beside it, and the run ends there.
TEST_F(VandrelRun, QueryNeverReplacesARecordedCae) {
  MakeTables(ThreeVouchers("99999999999999"));
  Script(kRecord);
  Outcome o = Vandrel({"cmp", "-cuit", kIssuer, "-salida", "r.txt"});

  const std::string message =
      "El comprobante ya tiene el CAE 99999999999999 en FACT_E, pero la AFIP "
      "informa el CAE 12345678901234. Verifique el comprobante antes de seguir "
      "facturando.";
  EXPECT_EQ(o.console, std::vector<std::string>{message});
  EXPECT_EQ(o.result_file, "codigo=0\r\ndescripcion=" + message + "\r\n");
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"15|99999999999999|20240101|" + message,
                                                  "16|||" + EndedAt(3, 15, message),
                                                  "17|||" + EndedAt(3, 15, message)}));
}

// A look-up AFIP refuses for another reason than "no such voucher" (here
// a CUIT the ticket is not for) ends the run with AFIP's reason: it is no
// empty answer.
TEST_F(VandrelRun, QueryRefusedForAnotherReasonEndsTheRun) {
  MakeTables(ThreeVouchers());
  Script("QueryVoucher false\nErrorCode 601\nErrorDescription CUIT no autorizada\n");
  Outcome o = Vandrel({"cmp", "-cuit", kIssuer, "-salida", "r.txt"});

  // The last ErrorCode is the result file's.
  EXPECT_EQ(After(o.calls, "QueryVoucher(1, 3, 15)"),
            (std::vector<std::string>{"ErrorCode()", "ErrorDescription()", "ErrorCode()"}));
  EXPECT_EQ(o.console, std::vector<std::string>{"CUIT no autorizada"});
  EXPECT_EQ(o.result_file, "codigo=601\r\ndescripcion=CUIT no autorizada\r\n");
  EXPECT_EQ(o.vouchers[0], "15|11111111111111|20240101|CUIT no autorizada");
}

// A failing look-up ends the run: earlier CAEs stay, the failure lands on
// the voucher being looked up, later ones are not looked up and say where
// the run ended.
TEST_F(VandrelRun, QueryFailureEndsTheRun) {
  MakeTables(ThreeVouchers("12345678901234"));
  Script("QueryVoucher true\nQueryVoucher fail Sin conexion\n" + kRecord);
  Outcome o =
      Vandrel({"cmp", "-cuit", kIssuer, "-tipo", "1", "-pos", "3", "-desde", "15", "-hasta", "17"});

  EXPECT_EQ(o.calls.back(), "QueryVoucher(1, 3, 16)");
  EXPECT_EQ(o.console, (std::vector<std::string>{"Felicitaciones: CAE 12345678901234 VTO: 20261225",
                                                 "Sin conexion"}));
  EXPECT_EQ(o.vouchers,
            (std::vector<std::string>{"15|12345678901234|20261225|", "16|||Sin conexion",
                                      "17|||" + EndedAt(3, 16, "Sin conexion")}));
}

}  // namespace

namespace {

// AFIP holds the number for another sale than the rows' (they were changed
// after it was granted, or hold a new sale under a used number): its CAE
// is not written into them, a CAE they hold stays, the difference is told
// and the run ends there.
TEST_F(VandrelRun, QueryNeverWritesACaeIntoAnotherSale) {
  const std::string message =
      "La AFIP registra otra venta con este numero (documento: FACT_E 20222222223, AFIP "
      "20333333334; total: FACT_E 121.00, AFIP 242.00): su CAE 12345678901234 no se anota "
      "en FACT_E. Restaure las filas como se autorizaron, o de otro numero a esta venta.";
  for (const std::string cae15 : {"", "11111111111111"}) {
    SCOPED_TRACE(cae15);
    MakeTables(ThreeVouchers(cae15));
    Script(AfipRecord("20250102", "242.00", "80", "20333333334", "PES", "1"));
    Outcome o = Vandrel({"cmp", "-cuit", kIssuer, "-salida", "r.txt"});

    EXPECT_EQ(After(o.calls, LoginCalls().back()),
              Calls({{"QueryVoucher(1, 3, 15)"}, RecordCalls(), {"QueriedCae()"}}));
    EXPECT_EQ(o.console, std::vector<std::string>{message});
    EXPECT_EQ(o.result_file, "codigo=0\r\ndescripcion=" + message + "\r\n");
    EXPECT_EQ(o.vouchers,
              (std::vector<std::string>{
                  "15|" + cae15 + "|" + (cae15.empty() ? "" : "20240101") + "|" + message,
                  "16|||" + EndedAt(3, 15, message), "17|||" + EndedAt(3, 15, message)}));
  }
}

}  // namespace
