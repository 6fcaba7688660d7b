// AFIP's QR code of every voucher that gets a CAE, read back as a phone
// would: the image under the program's folder decoded by zbarimg, its URL
// in the result file, its name in fact_e's qr column.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/support/afip_qr.h"
#include "tests/afip_runs/harness.h"

namespace ts = testing_support;

namespace {

const char kImage15[] = "qr/20111111112-1-3-15.png";

// The last column of every fact_e row: qr, where the table has it.
std::vector<std::string> QrColumn(const std::string& dbf) {
  std::vector<std::string> names;
  for (const std::string& row : ts::ReadTable(dbf)) names.push_back(row.substr(row.rfind('|') + 1));
  return names;
}

// What the folder holds besides the images named: nothing, once a run
// has ended (no temporary file stays behind).
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

struct CaeCase {
  const char* name;
  std::string row_extra;  // of voucher 15's rows
  std::string script;
  std::string cae;
  std::string due;
};

std::ostream& operator<<(std::ostream& os, const CaeCase& c) { return os << c.name; }

class QrOfEveryCaeTest : public VandrelRun, public ::testing::WithParamInterface<CaeCase> {};

// Voucher 15: 100 at 21 % and 50 at 10.5 %, to the standard buyer on
// 2025-01-02, however it gets its CAE. The program is started from another
// folder: the image goes under the program's folder all the same.
TEST_P(QrOfEveryCaeTest, WritesTheImageItsUrlAndItsName) {
  const CaeCase& c = GetParam();
  MakeTables(Tables()
                 .E(1, 3, 15, 100, 21, c.row_extra)
                 .E(1, 3, 15, 50, 10.5, c.row_extra)
                 .ExtraColumns("qr C(40)"));
  Script(c.script);
  std::string elsewhere = dir_ / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"}, elsewhere);

  EXPECT_EQ(o.console, std::vector<std::string>{"Felicitaciones: CAE " + c.cae + " VTO: " + c.due});
  ts::DecodedQr qr = ts::ReadAfipQr(dir_ / kImage15);
  ASSERT_EQ(qr.error, "");
  EXPECT_EQ(qr.members, ts::AfipQrMembers(kIssuer, 1, 3, 15, "20250102", "176.25", "PES", "1", 80,
                                          "20222222223", c.cae));
  EXPECT_EQ(o.result_file,
            "cae=" + c.cae + "\r\nvencimiento=" + c.due + "\r\nqr=" + qr.url + "\r\n");
  EXPECT_EQ(QrColumn(dir_ / "fact_e.dbf"), (std::vector<std::string>{kImage15, kImage15}));
  EXPECT_EQ(FilesIn(dir_ / "qr"), std::vector<std::string>{"20111111112-1-3-15.png"});
  EXPECT_FALSE(ts::FileExists(elsewhere + "/qr"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, QrOfEveryCaeTest,
    ::testing::Values(
        CaeCase{"Granted", "", "", "12345678901234", "20261225"},
        CaeCase{"LostAnswerFoundAtAfip", "",
                "Authorize fail Connection reset by peer\nQueriedCae 11111111111111\n",
                "11111111111111", "20261225"},
        CaeCase{"TakenNumberOfThisSale", "",
                "Authorize false\nErrorCode 10016\nLastAuthorizedNumber 20\n"
                "QueriedCae 11111111111111\n",
                "11111111111111", "20261225"},
        CaeCase{"AlreadyRecordedAndConfirmed", "\"cae\": \"11111111111111\", \"vto\": \"20250112\"",
                "QueriedCae 11111111111111\nQueriedCaeDue 20250112\n", "11111111111111",
                "20250112"}),
    [](const auto& info) { return std::string(info.param.name); });

// cmp builds the QR code from AFIP's record, not from the tables: here the
// quote the rows do not give, and the total as AFIP keeps it.
TEST_F(VandrelRun, QueryTakesTheQrFromAfipsRecord) {
  MakeTables(Tables()
                 .Columns("fact_e", "moneda C(3)")
                 .E(1, 3, 15, 100, 21,
                    "\"fecha\": \"20250103\", \"cuit\": 20333333334, \"total\": 150.504, "
                    "\"moneda\": \"DOL\""));
  Script("QueriedCae 22222222222222\n" +
         AfipRecord("20250103", "150.50", "80", "20333333334", "DOL", "1234.500000"));
  Outcome o = Vandrel({"cmp", "-cuit", kIssuer, "-salida", "r.txt"});

  EXPECT_EQ(
      After(o.calls, LoginCalls().back()),
      Calls({{"QueryVoucher(1, 3, 15)"}, RecordCalls(), {"QueriedCae()", "QueriedCaeDue()"}}));
  ts::DecodedQr qr = ts::ReadAfipQr(dir_ / kImage15);
  ASSERT_EQ(qr.error, "");
  EXPECT_EQ(qr.members, ts::AfipQrMembers(kIssuer, 1, 3, 15, "20250103", "150.5", "DOL", "1234.5",
                                          80, "20333333334", "22222222222222"));
  EXPECT_EQ(o.result_file, "cae=22222222222222\r\nvencimiento=20261225\r\nqr=" + qr.url + "\r\n");
}

struct NarrowCase {
  const char* name;
  std::string column;
  std::string message;
};

std::ostream& operator<<(std::ostream& os, const NarrowCase& c) { return os << c.name; }

class QrColumnRefusedTest : public VandrelRun, public ::testing::WithParamInterface<NarrowCase> {};

// Voucher 15's name fits in 25 characters, voucher 1000's does not: the
// run is refused before anything reaches AFIP (nothing is asked of the
// component), the error lands on the first voucher (and says
// so in the others), and no image is written.
TEST_P(QrColumnRefusedTest, BeforeAnythingReachesAfip) {
  const NarrowCase& c = GetParam();
  for (const char* command : {"aut", "cmp"}) {
    MakeTables(Tables().E(1, 3, 15, 100, 21).E(1, 3, 1000, 100, 21).ExtraColumns(c.column));
    Outcome o = Vandrel({command, "-cuit", kIssuer, "-salida", "r.txt"});

    EXPECT_EQ(o.calls, std::vector<std::string>{}) << command;
    EXPECT_EQ(o.console, std::vector<std::string>{c.message}) << command;
    EXPECT_EQ(o.result_file, "codigo=0\r\ndescripcion=" + c.message + "\r\n") << command;
    EXPECT_EQ(o.vouchers, (std::vector<std::string>{"15|||" + c.message,
                                                    "1000|||" + EndedAt(3, 15, c.message)}))
        << command;
    EXPECT_FALSE(ts::FileExists(dir_ / "qr")) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, QrColumnRefusedTest,
    ::testing::Values(
        NarrowCase{"TooNarrow", "qr C(25)",
                   "La columna FACT_E.QR tiene 25 caracteres y el nombre de la imagen "
                   "del codigo QR qr/20111111112-1-3-1000.png necesita 27. Amplie la "
                   "columna FACT_E.QR a 27 caracteres como minimo."},
        NarrowCase{"NotText", "qr N(19,0)",
                   "La columna FACT_E.QR debe ser de tipo caracter (C) para recibir el "
                   "nombre de la imagen del codigo QR."}),
    [](const auto& info) { return std::string(info.param.name); });

// A QR code that cannot be made never costs a CAE: every voucher keeps the
// CAE AFIP granted, the console names the image that is missing, and the
// qr column names no image that does not exist.
TEST_F(VandrelRun, QrThatCannotBeWrittenLeavesTheCaeAndWarns) {
  MakeTables(Tables().E(1, 3, 15, 100, 21).E(1, 3, 16, 100, 21).ExtraColumns("qr C(40)"));
  ts::WriteFile(dir_ / "qr", "a file where the folder should be");
  Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});

  ASSERT_EQ(o.console.size(), 4u) << Joined(o.console);
  for (int i : {0, 1}) {
    std::string image = dir_ / ("qr/20111111112-1-3-" + std::to_string(15 + i) + ".png");
    EXPECT_EQ(o.console[2 * i], "Felicitaciones: CAE 12345678901234 VTO: 20261225");
    EXPECT_EQ(o.console[2 * i + 1].rfind("Advertencia: no se pudo escribir el codigo QR " + image +
                                             " (el CAE queda registrado). ",
                                         0),
              0u)
        << o.console[2 * i + 1];
  }
  EXPECT_EQ(o.vouchers, (std::vector<std::string>{"15|12345678901234|20261225|",
                                                  "16|12345678901234|20261225|"}));
  EXPECT_EQ(QrColumn(dir_ / "fact_e.dbf"), (std::vector<std::string>{"", ""}));
  // The URL does not need the image: the result file still carries it.
  EXPECT_EQ(o.result_file.rfind("cae=12345678901234\r\nvencimiento=20261225\r\n"
                                "qr=https://www.afip.gob.ar/fe/qr/?p=",
                                0),
            0u)
      << o.result_file;
}

// AFIP's record without the data a QR code carries (here: the quote, which
// the rows do not give either) makes no QR code and no qr= line, but the
// CAE is recorded.
TEST_F(VandrelRun, QueryWithoutAfipsDataLeavesTheCaeAndWarns) {
  MakeTables(Tables().E(1, 3, 15, 100, 21));
  Script(AfipRecord("20250102", "121.00", "80", "20222222223", "PES", ""));
  Outcome o = Vandrel({"cmp", "-cuit", kIssuer, "-salida", "r.txt"});

  EXPECT_EQ(o.console,
            (std::vector<std::string>{
                "Felicitaciones: CAE 12345678901234 VTO: 20261225",
                "Advertencia: no se pudo escribir el codigo QR " + (dir_ / kImage15) +
                    " (el CAE queda registrado). El codigo QR no puede llevar la cotizacion "
                    "'nan'."}));
  EXPECT_EQ(o.vouchers, std::vector<std::string>{"15|12345678901234|20261225|"});
  EXPECT_EQ(o.result_file, "cae=12345678901234\r\nvencimiento=20261225\r\n");
  EXPECT_FALSE(ts::FileExists(dir_ / kImage15));
}

}  // namespace

namespace {

// A voucher in dollars whose rows give no quote went with AFIP's quote of
// its day. Run again on a later day, when AFIP quotes another rate, its QR
// code still tells the quote it was granted with: AFIP's record's when the
// CAE is in the rows and looked up, the journal's when it comes from there.
TEST_F(VandrelRun, QrOfALaterRunTellsTheQuoteTheVoucherWasGrantedWith) {
  for (const bool cae_in_rows : {true, false}) {
    SCOPED_TRACE(cae_in_rows ? "looked up" : "from the journal");
    std::remove((dir_ / "vandrel-cae.log").c_str());
    const std::string dollars = "\"moneda\": \"DOL\", \"mismon\": \"N\"";
    MakeTables(
        Tables().Columns("fact_e", "moneda C(3); mismon C(1)").E(1, 3, 15, 100, 21, dollars));
    Script("");
    Vandrel({"aut", "-cuit", kIssuer});
    if (!cae_in_rows)
      MakeTables(
          Tables().Columns("fact_e", "moneda C(3); mismon C(1)").E(1, 3, 15, 100, 21, dollars));
    Script("QuotedRate 1200.25\nRecord MonCotiz 1180.500000\n");
    Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});

    ts::DecodedQr qr = ts::ReadAfipQr(dir_ / kImage15);
    ASSERT_EQ(qr.error, "") << ts::ReadFile(dir_ / "r.txt");
    EXPECT_EQ(qr.members, ts::AfipQrMembers(kIssuer, 1, 3, 15, "20250102", "121", "DOL", "1180.5",
                                            80, "20222222223", "12345678901234"));
  }
}

}  // namespace

namespace {

struct FileState {
  std::string bytes;
  struct timespec modified = {};
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileState StateOf(const std::string& path) {
  FileState s;
  s.bytes = ts::ReadFile(path);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) s.modified = st.st_mtim;
  return s;
}

// Voucher 15 with its image's name in qr; `extra` goes into both rows.
Tables Voucher15(const std::string& extra = "") {
  return Tables().E(1, 3, 15, 100, 21, extra).E(1, 3, 15, 50, 10.5, extra).ExtraColumns("qr C(40)");
}

// A voucher whose CAE stands in its rows and in the journal is reported
// as before, but its rows and its image, already as the run would leave
// them, are not written again.
TEST_F(VandrelRun, AConfirmedVoucherLeavesRowsAndImageAsTheyStand) {
  MakeTables(Voucher15());
  Outcome first = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});
  const FileState image = StateOf(dir_ / kImage15);
  const FileState table = StateOf(dir_ / "fact_e.dbf");
  Script("Authorize fail no debia pedirse\n");
  Outcome again = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});

  EXPECT_EQ(again.console, first.console);
  EXPECT_EQ(again.result_file, first.result_file);
  EXPECT_EQ(again.vouchers, first.vouchers);
  EXPECT_TRUE(StateOf(dir_ / kImage15) == image) << "the image was written again";
  EXPECT_TRUE(StateOf(dir_ / "fact_e.dbf") == table) << "the rows were written again";
}

// Whatever no longer stands as the run would leave it is written again:
// the image, drawn anew to the same bytes, and the rows.
TEST_F(VandrelRun, AConfirmedVoucherRewritesWhatNoLongerStands) {
  const std::string cae = "\"cae\": \"12345678901234\", \"vto\": \"20261225\"";
  const std::string named = cae + ", \"qr\": \"" + kImage15 + "\"";
  struct Case {
    const char* name;
    std::string rows;  // voucher 15's rows as the case leaves them
    std::function<void()> change;
  } cases[] = {
      {"image removed", named, [&] { std::remove((dir_ / kImage15).c_str()); }},
      {"image changed", named,
       [&] { ts::WriteFile(dir_ / kImage15, ts::ReadFile(dir_ / kImage15) + "x"); }},
      {"image changed, its note garbled", named,
       [&] {
         ts::WriteFile(dir_ / kImage15, "not a png");
         ts::WriteFile(dir_ / "vandrel-qr.index", "qr/20111111112-1-3-15.png;zz;\n");
       }},
      {"image changed, its note lost", named,
       [&] {
         ts::WriteFile(dir_ / kImage15, "not a png");
         std::remove((dir_ / "vandrel-qr.index").c_str());
       }},
      {"no name in qr", cae, [] {}},
      {"another name in qr", cae + ", \"qr\": \"qr/otro.png\"", [] {}},
      {"an error beside the CAE", named + ", \"error\": \"Error de login\"", [] {}},
      {"another due date",
       "\"cae\": \"12345678901234\", \"vto\": \"20261224\", \"qr\": \"" + std::string(kImage15) +
           "\"",
       [] {}},
  };
  MakeTables(Voucher15());
  Outcome first = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});
  const std::string png = ts::ReadFile(dir_ / kImage15);
  Script("Authorize fail no debia pedirse\n");
  for (const Case& c : cases) {
    MakeTables(Voucher15(c.rows));
    c.change();
    Outcome o = Vandrel({"aut", "-cuit", kIssuer, "-salida", "r.txt"});
    EXPECT_EQ(o.console, first.console) << c.name;
    EXPECT_EQ(o.result_file, first.result_file) << c.name;
    EXPECT_EQ(o.vouchers, first.vouchers) << c.name;
    EXPECT_EQ(QrColumn(dir_ / "fact_e.dbf"), (std::vector<std::string>{kImage15, kImage15}))
        << c.name;
    EXPECT_TRUE(ts::ReadFile(dir_ / kImage15) == png) << c.name;
  }
}

}  // namespace
