// Export vouchers (types 19, 20, 21) as a shop issues them: real tables
// with fact_it and fact_pe, vandrel and the real component, AFIP's WSFEXv1
// in the sandbox.
#include "tests/e2e/export_tables.h"
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

class ExportE2e : public VandrelE2e {
 protected:
  ProcessResult Aut() { return Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"}); }

  std::map<std::string, std::vector<std::string>> RowsByVoucher() {
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& r : FactERows()) rows[r[kTipo] + "|" + r[kPos] + "|" + r[kNro]] = r;
    return rows;
  }
};

TEST_F(ExportE2e, GoodsServicesAndANoteAreAuthorisedAmongOtherVouchers) {
  Start();
  ExportTables t = Goods(1);
  // Services, paid in 30 days.
  t.fact_e.push_back(
      Header(19, 2, 33.33, "\"tipo_expo\": 2, \"fecha_pago\": \"" + DayInArgentina(30) + "\""));
  t.fact_it.push_back(Item(19, 2, 3, 11.11, 33.33));
  // A credit note for one unit of the goods.
  t.fact_e.push_back(Header(21, 1, 12.5, "\"tipo_expo\": 1"));
  t.fact_it.push_back(Item(21, 1, 1, 12.5, 12.5));
  t.fact_ca.push_back("{" + Key(21, 3, 1) + ", \"ca_tipo\": 19, \"ca_pos\": 3, \"ca_nro\": 1, " +
                      "\"ca_cuit\": " + kIssuerCuit + "}");
  // A WSFEv1 voucher between them keeps going its own way.
  t.fact_e.push_back(Row(1, 1, 100, 21));
  MakeTables(dir_.path(), t.Json());

  ProcessResult run = Aut();
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 4) << run.out << sandbox_->Log();
  std::map<std::string, std::string> exports = sandbox_->GrantedExports();
  ASSERT_EQ(exports.size(), 3u) << run.out;
  EXPECT_EQ(sandbox_->Granted().size(), 1u);
  for (auto& [key, row] : RowsByVoucher()) {
    EXPECT_EQ(row[kError], "") << key;
    if (row[kTipo] != "6") {
      EXPECT_EQ(row[kCae], exports[key]) << key;
    }
  }
  // The journal holds each export CAE, with the sale as sent.
  std::string journal = ReadFile(dir_ / "vandrel-cae.log");
  EXPECT_NE(journal.find(";19;3;1;CAE;" + exports["19|3|1"] + ";"), std::string::npos) << journal;
  // The buyer abroad has no Argentine document: the QR code leaves it out.
  DecodedQr qr = ReadAfipQr(dir_ / "qr/20111111112-19-3-1.png");
  ASSERT_EQ(qr.error, "");
  for (const auto& [name, value] : qr.members) {
    EXPECT_NE(name, "tipoDocRec");
    EXPECT_NE(name, "nroDocRec");
  }
  EXPECT_NE(qr.json.find("\"importe\":125"), std::string::npos) << qr.json;

  // Run again, the vouchers stand: nothing more is authorised.
  ProcessResult again = Aut();
  EXPECT_EQ(sandbox_->GrantedExports(), exports) << again.out;
  EXPECT_EQ(sandbox_->Calls("FEXAuthorize"), 3);
}

// Each check a voucher fails before it is sent, named in Spanish with its
// table and column; nothing reaches FEXAuthorize.
TEST_F(ExportE2e, VouchersFailingAChecksAreNeverSent) {
  struct Case {
    const char* what;
    ExportTables tables;
    const char* says;
  };
  auto with = [](void (*change)(ExportTables*)) {
    ExportTables t = Goods();
    change(&t);
    return t;
  };
  const Case cases[] = {
      {"items that do not add up", with([](ExportTables* t) {
         t->fact_it[0] = Item(19, 1, 10, 12.5, 125) + ", " + Item(19, 1, 1, 1, 1);
       }),
       "FACT_IT.IMPORTE"},
      {"an importe that is not qty x price",
       with([](ExportTables* t) { t->fact_it = {Item(19, 1, 10, 12.5, 124.99)}; }),
       "CANTIDAD x PRECIO - BONIF"},
      {"a required column blank", with([](ExportTables* t) {
         t->fact_e = {Header(19, 1, 125, "\"permiso\": \"S\"")};  // no tipo_expo
       }),
       "FACT_E.TIPO_EXPO"},
      {"no date", with([](ExportTables* t) {
         t->fact_e = {Header(19, 1, 125, "\"tipo_expo\": 1, \"permiso\": \"S\", \"fecha\": null")};
       }),
       "FACT_E.FECHA"},
      {"no items", with([](ExportTables* t) { t->fact_it.clear(); }), "FACT_IT no tiene items"},
      {"services without fecha_pago", with([](ExportTables* t) {
         t->fact_e = {Header(19, 1, 125, "\"tipo_expo\": 2")};
         t->fact_pe.clear();
       }),
       "FACT_E.FECHA_PAGO esta en blanco"},
      {"goods with fecha_pago", with([](ExportTables* t) {
         t->fact_e = {Header(19, 1, 125,
                             "\"tipo_expo\": 1, \"permiso\": \"S\", \"fecha_pago\": \"" +
                                 TodayInArgentina() + "\"")};
       }),
       "FACT_E.FECHA_PAGO"},
      {"permiso S without permits", with([](ExportTables* t) { t->fact_pe.clear(); }),
       "FACT_E.PERMISO es S pero FACT_PE"},
      {"a permit on services", with([](ExportTables* t) {
         t->fact_e = {Header(19, 1, 125,
                             "\"tipo_expo\": 2, \"fecha_pago\": \"" + DayInArgentina(30) + "\"")};
       }),
       "solo se informan en facturas de exportacion de bienes"},
      {"a note naming no voucher", with([](ExportTables* t) {
         t->fact_e = {Header(21, 1, 125, "\"tipo_expo\": 1")};
         t->fact_it = {Item(21, 1, 10, 12.5, 125)};
         t->fact_pe.clear();
       }),
       "FACT_CA"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* table : {"fact_e.dbf", "fact_it.dbf", "fact_pe.dbf", "fact_ca.dbf"})
      fs::remove(dir_ / table);
    MakeTables(dir_.path(), c.tables.Json());
    ProcessResult run = Aut();
    std::vector<std::vector<std::string>> rows = FactERows();
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0][kError].find(c.says), std::string::npos) << rows[0][kError] << run.out;
    EXPECT_NE(rows[0][kError].find("nro 1"), std::string::npos) << rows[0][kError];
    EXPECT_EQ(rows[0][kCae], "");
  }
  EXPECT_EQ(sandbox_->Calls("FEXAuthorize"), 0);
}

TEST_F(ExportE2e, AWrongNumberIsToldTheNextOne) {
  Start();
  MakeTables(dir_.path(), Goods(4).Json());
  Aut();
  std::vector<std::vector<std::string>> rows = FactERows();
  EXPECT_NE(rows[0][kError].find("Proximo comprobante esperado:1"), std::string::npos)
      << rows[0][kError];
  EXPECT_EQ(ReadFile(dir_ / "r.txt").rfind("codigo=10016\r\n", 0), 0u) << ReadFile(dir_ / "r.txt");
}

// A lost answer, twice in a row: the run ends asking to run again; the
// next run sends the same request with the same Id and records the CAE
// AFIP stored for it. One authorisation, one Id.
TEST_F(ExportE2e, ALostAnswerIsSettledByTheSameIdOnTheNextRun) {
  Start({"FEXAuthorize:1:lose-answer", "FEXAuthorize:2:lose-answer"});
  MakeTables(dir_.path(), Goods().Json());
  ProcessResult lost = Aut();
  EXPECT_NE(FactERows()[0][kError].find("no ha respondido"), std::string::npos) << lost.out;
  std::map<std::string, std::string> granted = sandbox_->GrantedExports();
  ASSERT_EQ(granted.size(), 1u);

  ProcessResult settled = Aut();
  EXPECT_EQ(Count(settled.out, "Felicitaciones: CAE " + granted["19|3|1"]), 1) << settled.out;
  EXPECT_EQ(FactERows()[0][kCae], granted["19|3|1"]);
  EXPECT_EQ(FactERows()[0][kError], "");
  EXPECT_EQ(sandbox_->GrantedExports(), granted);
  EXPECT_EQ(sandbox_->Calls("FEXGetLast_ID"), 1);
}

// Rows changed after a request whose answer was lost: AFIP is asked
// first. A number AFIP granted to the request before is named, never sent
// again; one AFIP never saw goes under a new Id.
TEST_F(ExportE2e, RowsChangedAfterALostAnswerAreCheckedAtAfipFirst) {
  struct Case {
    const char* fault;  // of both tries of the first run
    size_t granted;     // export vouchers AFIP holds at the end
    const char* error;  // the rows' error at the end; "" with the CAE
  } cases[] = {{"lose-answer", 1, "La AFIP ya autorizo el nro 1"}, {"drop", 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Start({std::string("FEXAuthorize:1:") + c.fault, std::string("FEXAuthorize:2:") + c.fault});
    for (const char* f : {"fact_e.dbf", "fact_it.dbf", "fact_pe.dbf", "fact_ca.dbf"})
      fs::remove(dir_ / f);
    MakeTables(dir_.path(), Goods().Json());
    Aut();
    ExportTables changed = Goods();
    changed.fact_it = {Item(19, 1, 5, 25, 125)};
    for (const char* f : {"fact_e.dbf", "fact_it.dbf", "fact_pe.dbf", "fact_ca.dbf"})
      fs::remove(dir_ / f);
    MakeTables(dir_.path(), changed.Json());
    ProcessResult again = Aut();
    std::map<std::string, std::string> granted = sandbox_->GrantedExports();
    EXPECT_EQ(granted.size(), c.granted) << again.out;
    std::vector<std::string> row = FactERows()[0];
    if (*c.error == 0) {
      EXPECT_EQ(row[kCae], granted["19|3|1"]) << again.out;
    } else {
      EXPECT_NE(row[kError].find(c.error), std::string::npos) << row[kError];
      EXPECT_EQ(row[kCae], "");
    }
    sandbox_.reset();
    fs::remove_all(dir_ / "state");
    fs::remove(dir_ / "vandrel-fex.log");
  }
}

// cmp finds a CAE the rows lost, once AFIP's record is the rows' sale.
TEST_F(ExportE2e, QueryCompletesAClearedCae) {
  Start();
  MakeTables(dir_.path(), Goods().Json());
  Aut();
  const std::string cae = sandbox_->GrantedExports()["19|3|1"];
  ASSERT_FALSE(cae.empty());
  for (const char* table : {"fact_e.dbf", "fact_it.dbf", "fact_pe.dbf", "fact_ca.dbf"})
    fs::remove(dir_ / table);
  ExportTables changed = Goods();
  changed.fact_it = {Item(19, 1, 5, 25, 125)};  // another split of the same total
  MakeTables(dir_.path(), changed.Json());
  ProcessResult other = Vandrel({"cmp", "-cuit", kIssuerCuit});
  EXPECT_EQ(FactERows()[0][kCae], "") << other.out;
  EXPECT_NE(FactERows()[0][kError].find("FACT_IT item 1 CANTIDAD"), std::string::npos)
      << FactERows()[0][kError];

  for (const char* table : {"fact_e.dbf", "fact_it.dbf", "fact_pe.dbf", "fact_ca.dbf"})
    fs::remove(dir_ / table);
  MakeTables(dir_.path(), Goods().Json());
  ProcessResult query = Vandrel({"cmp", "-cuit", kIssuerCuit});
  EXPECT_EQ(FactERows()[0][kCae], cae) << query.out;
  EXPECT_EQ(sandbox_->Calls("FEXAuthorize"), 1);
}

// diag checks WSFEXv1 when fact_e holds export vouchers: the service, the
// login for "wsfex", the export points of sale and their numbering.
TEST_F(ExportE2e, DiagChecksTheExportService) {
  struct Case {
    const char* point;  // the sandbox's export point of sale
    std::vector<std::string> lines;
  } cases[] = {
      {"3:fex",
       {"Servidores de AFIP para exportacion: OK\n", "Ingreso a AFIP para exportacion: OK\n",
        "Puntos de venta de exportacion: OK (habilitados: 3)\n",
        "Numeracion tipo 19, punto de venta 3: OK (ultimo autorizado en AFIP: 0; proximo en "
        "FACT_E: 1)\n"}},
      {"4:fex",
       {"Puntos de venta de exportacion: El punto de venta 3 de FACT_E no esta habilitado para "
        "exportacion."}},
  };
  MakeTables(dir_.path(), Goods().Json());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    SandboxOptions o;
    o.extra = {"--pto-vta", c.point};
    StartWith(o);
    ProcessResult diag = Vandrel({"diag", "-cuit", kIssuerCuit});
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = diag.out.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << diag.out;
    }
    // A sandbox of its own for each case: its tickets are its own.
    sandbox_.reset();
    fs::remove_all(dir_ / "state");
  }
}

}  // namespace
}  // namespace e2e
