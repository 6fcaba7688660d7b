// The CAE journal, vandrel-cae.log in the program's folder: every CAE a run
// records is on its line first, and a later run completes rows that lack
// their CAE from it without asking AFIP, but only for its own environment,
// its own issuer and the very sale of the rows.
#include <sys/stat.h>

#include "tests/afip_runs/harness.h"

namespace ts = testing_support;

namespace {

const std::string kCae = "12345678901234";  // the scripted component's grant

// Voucher 41 with an amount at 21 %, an exempt one and a non-taxed one.
Tables Voucher41(double exempt = 50, double non_taxed = 10, double vat = 21) {
  return Tables().E(1, 3, 41, 100, vat).E(1, 3, 41, exempt, 0).E(1, 3, 41, non_taxed, -1);
}

class JournalRun : public VandrelRun {
 protected:
  // The journal's lines without their time and check, which vary.
  std::vector<std::string> Journal() {
    std::vector<std::string> lines;
    std::string text = ts::ReadFile(dir_ / "vandrel-cae.log");
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      std::string line = text.substr(at, end - at);
      EXPECT_GT(line.size(), 24u) << line;
      if (line.size() > 24) lines.push_back(line.substr(15, line.size() - 24));
    }
    return lines;
  }
  bool Sent(const Outcome& o) {
    for (const std::string& call : o.calls)
      if (call.rfind("Authorize(", 0) == 0) return true;
    return false;
  }
};

TEST_F(JournalRun, EveryCaeStandsInTheJournalWithItsSale) {
  MakeTables(Voucher41().E(1, 3, 42, 10, 10.5));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});
  EXPECT_EQ(o.vouchers.size(), 4u);
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "H;20111111112;1;3;41;CAE;" + kCae +
                               ";20261225;20250102;80;20222222223;181.00;100.00;50.00;10.00;"
                               "5:100.00:21.00;;PES;1.000000;1;;;;;",
                           "H;20111111112;1;3;42;CAE;" + kCae +
                               ";20261225;20250102;80;20222222223;11.05;10.00;0.00;0.00;"
                               "4:10.00:1.05;;PES;1.000000;1;;;;;"}));
  // Run again: each CAE stands in the journal, so neither is sent nor
  // looked up, and nothing new goes on record.
  o = Vandrel({"aut", "-cuit", kIssuer});
  EXPECT_FALSE(Sent(o));
  for (const std::string& call : o.calls) EXPECT_NE(call.rfind("QueryVoucher(", 0), 0u) << call;
  EXPECT_EQ(o.console,
            std::vector<std::string>(2, "Felicitaciones: CAE " + kCae + " VTO: 20261225"));
  EXPECT_EQ(Journal().size(), 2u);
}

// The rows lost their CAE after the grant (a table restored from a copy,
// say): the journal's line completes them, AFIP is not asked, and the
// console says where the CAE came from.
TEST_F(JournalRun, RowsWithoutTheirCaeAreCompletedFromTheJournal) {
  MakeTables(Voucher41());
  Vandrel({"aut", "-cuit", kIssuer});
  MakeTables(Voucher41());
  Script("Authorize fail no debia pedirse\n");
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});

  EXPECT_FALSE(Sent(o));
  ASSERT_EQ(o.console.size(), 2u) << Joined(o.console);
  EXPECT_EQ(
      o.console[0].rfind("El CAE del comprobante tipo 1, punto de venta 3, nro 41 se toma de " +
                             dir_.path() + "/vandrel-cae.log",
                         0),
      0u)
      << o.console[0];
  EXPECT_EQ(o.console[1], "Felicitaciones: CAE " + kCae + " VTO: 20261225");
  EXPECT_EQ(o.vouchers, std::vector<std::string>(3, "41|" + kCae + "|20261225|"));
  EXPECT_EQ(o.result_file.rfind("cae=" + kCae + "\r\nvencimiento=20261225\r\nqr=", 0), 0u)
      << o.result_file;
  EXPECT_EQ(Journal().size(), 1u) << "nothing new to record";
}

// A line of another environment or another issuer is never used: the
// voucher is sent to AFIP as if the journal were empty. A line of another
// sale under the voucher's number is AFIP's grant of that sale: the rows
// changed after it, which is said before anything is sent.
TEST_F(JournalRun, ALineOfAnotherEnvironmentIssuerOrSaleIsNeverUsed) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Tables tables;
    const char* differences;  // null: another environment or issuer, sent
  } cases[] = {
      {"production", {"aut", "-cuit", kIssuer, "-modo", "1"}, Voucher41(), nullptr},
      {"another issuer", {"aut", "-cuit", "20333333334"}, Voucher41(), nullptr},
      {"exempt and non-taxed swapped",
       {"aut", "-cuit", kIssuer},
       Voucher41(10, 50),
       "exento: FACT_E 10.00, AFIP 50.00; no gravado: FACT_E 50.00, AFIP 10.00"},
      {"the same total at another rate",
       {"aut", "-cuit", kIssuer},
       Tables().E(1, 3, 41, 100, 10.5).E(1, 3, 41, 60.5, 0).E(1, 3, 41, 10, -1),
       "exento: FACT_E 60.50, AFIP 50.00"},
      {"another buyer",
       {"aut", "-cuit", kIssuer},
       Tables()
           .E(1, 3, 41, 100, 21, "\"cuit\": 27222222226")
           .E(1, 3, 41, 50, 0, "\"cuit\": 27222222226")
           .E(1, 3, 41, 10, -1, "\"cuit\": 27222222226"),
       "documento: FACT_E 27222222226, AFIP 20222222223"},
      {"another date",
       {"aut", "-cuit", kIssuer},
       Tables()
           .E(1, 3, 41, 100, 21, "\"fecha\": \"20250103\"")
           .E(1, 3, 41, 50, 0, "\"fecha\": \"20250103\"")
           .E(1, 3, 41, 10, -1, "\"fecha\": \"20250103\""),
       "fecha: FACT_E 20250103, AFIP 20250102"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir_ / "vandrel-cae.log").c_str());
    Script("");
    MakeTables(Voucher41());
    Vandrel({"aut", "-cuit", kIssuer});
    MakeTables(c.tables);
    Script("ItemCae 99999999999999\n");
    Outcome o = Vandrel(c.args);
    if (c.differences == nullptr) {
      EXPECT_TRUE(Sent(o));
      EXPECT_EQ(o.console,
                std::vector<std::string>{"Felicitaciones: CAE 99999999999999 VTO: 20261225"});
      EXPECT_EQ(Journal().size(), 2u);
      continue;
    }
    EXPECT_FALSE(Sent(o));
    ASSERT_EQ(o.console.size(), 1u);
    EXPECT_EQ(o.console[0].rfind(
                  "La AFIP ya autorizo el nro 41 con el CAE " + kCae + " por $181.00 el ", 0),
              0u)
        << o.console[0];
    EXPECT_NE(o.console[0].find(" (vandrel-cae.log); las filas cambiaron despues (" +
                                std::string(c.differences)),
              std::string::npos)
        << o.console[0];
    EXPECT_EQ(Journal().size(), 1u);
  }
}

// A journal that cannot take the line costs nothing else: the console says
// so, and the rows, the result file and the console still get the CAE.
TEST_F(JournalRun, AJournalThatCannotBeWrittenIsToldAndTheRestIsWritten) {
  ASSERT_EQ(mkdir((dir_ / "vandrel-cae.log").c_str(), 0755), 0);
  MakeTables(Voucher41());
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});
  const std::string journal = dir_.path() + "/vandrel-cae.log";
  ASSERT_EQ(o.console.size(), 3u) << Joined(o.console);
  EXPECT_EQ(o.console[0].rfind("Advertencia: no se pudo leer " + journal + ". ", 0), 0u)
      << o.console[0];
  EXPECT_EQ(o.console[1].rfind("Advertencia: el CAE " + kCae +
                                   " del comprobante tipo 1, punto de venta 3, nro 41 no se "
                                   "pudo anotar en " +
                                   journal + ". ",
                               0),
            0u)
      << o.console[1];
  EXPECT_EQ(o.console[2], "Felicitaciones: CAE " + kCae + " VTO: 20261225");
  EXPECT_EQ(o.vouchers, std::vector<std::string>(3, "41|" + kCae + "|20261225|"));
  EXPECT_EQ(o.result_file.rfind("cae=" + kCae, 0), 0u) << o.result_file;
}

}  // namespace
