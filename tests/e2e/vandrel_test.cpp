// vandrel as the calling application starts it, with the real component
// registered beside it, against the sandbox over HTTPS.
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

TEST_F(VandrelE2e, AuthorisesRecordsDumpsAndRecoversWithCmp) {
  Start();
  const std::string rows =
      FactE({Row(1, 1, 100, 21), Row(1, 1, 50, 10.5), Row(1, 2, 200, 21), Row(1, 2, 30, 0)});
  MakeTables(dir_.path(), rows);
  // Started from another folder: the certificate and key are found beside
  // the program, the dumps and the result file land where it was started.
  std::string elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  ProcessResult run =
      Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "resultado.txt", "-debug", "1"}, elsewhere);
  ASSERT_EQ(Count(run.out, "Felicitaciones: CAE "), 2) << run.out << run.err << sandbox_->Log();

  auto table = FactERows();
  ASSERT_EQ(table.size(), 4u);
  std::map<std::string, std::string> cae_of;
  for (const auto& r : table) {
    EXPECT_EQ(r[kCae].size(), 14u) << r[kCae];
    EXPECT_EQ(r[kVto].size(), 8u) << r[kVto];
    EXPECT_EQ(r[kError], "");
    if (cae_of.count(r[kNro])) {
      EXPECT_EQ(cae_of[r[kNro]], r[kCae]) << "one CAE per voucher";
    }
    cae_of[r[kNro]] = r[kCae];
  }
  EXPECT_NE(cae_of["1"], cae_of["2"]);
  const auto& last = table.back();
  EXPECT_EQ(ReadFile(elsewhere + "/resultado.txt"),
            "cae=" + last[kCae] + "\r\nvencimiento=" + last[kVto] +
                "\r\nqr=" + ReadAfipQr(dir_ / "qr/20111111112-6-1-2.png").url + "\r\n");

  // The dump holds the second voucher as the workflow computed it, and no
  // credential: neither the ticket nor anything of the key.
  std::string request = ReadFile(elsewhere + "/request.xml");
  for (const char* amount :
       {"<ImpTotal>272.00</ImpTotal>", "<ImpNeto>200.00</ImpNeto>", "<ImpOpEx>30.00</ImpOpEx>",
        "<ImpIVA>42.00</ImpIVA>", "<BaseImp>200.00</BaseImp>", "<Importe>42.00</Importe>"})
    EXPECT_NE(request.find(amount), std::string::npos) << amount << request;
  EXPECT_NE(request.find("<Token>***</Token>"), std::string::npos);
  EXPECT_NE(request.find("<Sign>***</Sign>"), std::string::npos);
  std::string dumps = request + ReadFile(elsewhere + "/response.xml");
  for (const auto& entry : fs::directory_iterator(cache_)) {
    std::istringstream ticket(ReadFile(entry.path()));
    for (std::string line; std::getline(ticket, line);) {
      if (line.rfind("token=", 0) == 0 || line.rfind("sign=", 0) == 0) {
        EXPECT_EQ(dumps.find(line.substr(line.find('=') + 1)), std::string::npos);
      }
    }
  }
  std::istringstream key(ReadFile(dir_ / "clave.key"));
  for (std::string line; std::getline(key, line);) {
    if (line.find("-----") == std::string::npos) {
      EXPECT_EQ(dumps.find(line), std::string::npos);
    }
  }
  EXPECT_NE(ReadFile(elsewhere + "/response.xml").find("<CAE>" + last[kCae]), std::string::npos);

  // The calling application lost its copy: cmp finds both CAEs again, in a
  // run that logs in with the kept ticket, without calling WSAA.
  MakeTables(dir_.path(), rows);
  ProcessResult query = Vandrel({"cmp", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(query.out, "Felicitaciones: CAE "), 2) << query.out;
  for (const auto& r : FactERows()) EXPECT_EQ(r[kCae], cae_of[r[kNro]]);
  EXPECT_EQ(sandbox_->Calls("LoginCms"), 1);
  EXPECT_EQ(sandbox_->Counter("tickets_issued"), 1);
}

TEST_F(VandrelE2e, NumberAndDateOutOfSequenceEachWithItsMessage) {
  Start();
  struct Case {
    std::string row;
    std::string message;
  } cases[] = {
      {Row(1, 3, 100, 21),
       "El nro no se corresponden con lo esperado por la AFIP. Proximo "
       "comprobante esperado:1\\r\\nActualice el dato FACT_E.NRO con dicho "
       "valor."},
      {Row(1, 1, 100, 21, "20200102"), "La fecha no es correcta. Actualice el dato FACT_E.FECHA"},
  };
  for (const Case& c : cases) {
    MakeTables(dir_.path(), FactE({c.row}));
    ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
    auto table = FactERows();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0][kError], c.message) << run.out << sandbox_->Log();
    EXPECT_EQ(table[0][kCae], "");
    EXPECT_EQ(ReadFile(dir_ / "r.txt").rfind("codigo=10016\r\n", 0), 0u)
        << ReadFile(dir_ / "r.txt");
  }
}

TEST_F(VandrelE2e, LostAnswerIsSettledByTheLookUpAndRecordedOnce) {
  env_ = {{"VANDREL_LOTE", "1"}};  // a voucher alone (batch_test.cpp has batches)
  Start({"FECAESolicitar:1:lose-answer"});
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21), Row(1, 2, 100, 21)}));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 2) << run.out;
  auto table = FactERows();
  ASSERT_EQ(table.size(), 2u);
  for (const auto& r : table) {
    EXPECT_EQ(r[kCae].size(), 14u);
    EXPECT_EQ(r[kError], "");
  }
  // Each voucher went to AFIP exactly once: the lost one was looked up,
  // never sent again.
  EXPECT_EQ(sandbox_->Calls("FECAESolicitar"), 2);
  EXPECT_EQ(sandbox_->Calls("FECompConsultar"), 1);
}

// A request that never reached AFIP: the voucher says it can be sent
// again, the next one is not sent into the gap, and a second run finishes.
TEST_F(VandrelE2e, DroppedRequestIsToldAndTheNextRunFinishes) {
  env_ = {{"VANDREL_LOTE", "1"}};  // a voucher alone (batch_test.cpp has batches)
  Start({"FECAESolicitar:1:drop"});
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21), Row(1, 2, 100, 21)}));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
  const std::string not_reached =
      "La solicitud no llego a la AFIP: el comprobante no fue autorizado y "
      "puede enviarse de nuevo.";
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 0) << run.out;
  auto table = FactERows();
  EXPECT_EQ(table[0][kError], not_reached);
  // The voucher after it was never sent, and its rows say where the run ended.
  EXPECT_EQ(table[1][kError],
            "La ejecucion termino con un error en el comprobante tipo 6, punto de venta 1, "
            "nro 1: " +
                not_reached);
  EXPECT_EQ(sandbox_->Calls("FECompConsultar"), 1);

  run = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 2) << run.out;
  ExpectTableHoldsWhatAfipGranted(2);
}

// The same batch run again, with its CAEs in the table and with the table
// as it was before the first run (CAEs never written): nothing is granted
// twice, and every voucher ends with the CAE AFIP granted it.
TEST_F(VandrelE2e, BatchRunAgainConfirmsEveryVoucherAndGrantsNothingTwice) {
  Start();
  const std::string rows = FactE({Row(1, 1, 100, 21), Row(1, 2, 50, 10.5), Row(1, 3, 80, 21)});
  MakeTables(dir_.path(), rows);
  ASSERT_EQ(Count(Vandrel({"aut", "-cuit", kIssuerCuit}).out, "Felicitaciones"), 3);
  ExpectTableHoldsWhatAfipGranted(3);

  const long sent = sandbox_->Calls("FECAESolicitar");
  ProcessResult again = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(again.out, "Felicitaciones: CAE "), 3) << again.out;
  EXPECT_EQ(sandbox_->Calls("FECAESolicitar"), sent) << "confirmed, not sent";
  ExpectTableHoldsWhatAfipGranted(3);

  MakeTables(dir_.path(), rows);
  ProcessResult lost = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
  EXPECT_EQ(Count(lost.out, "Felicitaciones: CAE "), 3) << lost.out;
  ExpectTableHoldsWhatAfipGranted(3);
  EXPECT_EQ(ReadFile(dir_ / "r.txt").rfind("cae=", 0), 0u);
}

// AFIP's QR code of a voucher recovered after a lost answer and of one
// granted, read back with zbarimg, carries what AFIP holds; cmp, building
// it from AFIP's own record, makes the very same codes.
TEST_F(VandrelE2e, QrCodesCarryWhatAfipAuthorised) {
  Start({"FECAESolicitar:1:lose-answer"});
  const std::string today = TodayInArgentina();
  const std::string business =
      "{\"tipo_comp\": 1, \"pos\": 2, \"nro\": 1, \"cuit\": 30500010912, "
      "\"tipodoc\": 80, \"fecha\": \"" +
      today + "\", \"total\": 0, \"parcial\": 2500, \"iva\": 21}";
  std::string rows = FactE({Row(1, 1, 100, 21), Row(1, 1, 50, 10.5), business});
  rows.insert(rows.size() - 1, ", \"columns\": {\"fact_e\": \"qr C(40)\"}");
  MakeTables(dir_.path(), rows);
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
  ASSERT_EQ(Count(run.out, "Felicitaciones: CAE "), 2) << run.out << sandbox_->Log();
  EXPECT_EQ(Count(run.out, "Advertencia"), 0) << run.out;
  EXPECT_EQ(sandbox_->Calls("FECompConsultar"), 1) << "the lost answer was looked up";

  std::map<std::string, std::string> granted = sandbox_->Granted();
  const std::string consumer_image = "qr/20111111112-6-1-1.png";
  const std::string business_image = "qr/20111111112-1-2-1.png";
  DecodedQr consumer = ReadAfipQr(dir_ / consumer_image);
  DecodedQr firm = ReadAfipQr(dir_ / business_image);
  ASSERT_EQ(consumer.error + firm.error, "");
  EXPECT_EQ(consumer.members, AfipQrMembers(kIssuerCuit, 6, 1, 1, today, "176.25", "PES", "1", 99,
                                            "0", granted["6|1|1"]));
  EXPECT_EQ(firm.members, AfipQrMembers(kIssuerCuit, 1, 2, 1, today, "3025", "PES", "1", 80,
                                        "30500010912", granted["1|2|1"]));
  EXPECT_EQ(ReadFile(dir_ / "r.txt"), "cae=" + granted["1|2|1"] + "\r\nvencimiento=" +
                                          FactERows().back()[kVto] + "\r\nqr=" + firm.url + "\r\n");
  for (const auto& r : ReadTable(dir_ / "fact_e.dbf")) {
    std::string image = r.substr(r.rfind('|') + 1);
    EXPECT_EQ(image, r.rfind("1|2|1|", 0) == 0 ? business_image : consumer_image) << r;
  }

  fs::remove_all(dir_ / "qr");
  MakeTables(dir_.path(), rows);
  ProcessResult query = Vandrel({"cmp", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(query.out, "Felicitaciones: CAE "), 2) << query.out;
  EXPECT_EQ(ReadAfipQr(dir_ / consumer_image).url, consumer.url);
  EXPECT_EQ(ReadAfipQr(dir_ / business_image).url, firm.url);
}

// cmp over vouchers of two points of sale finds each one's own CAE.
TEST_F(VandrelE2e, CmpFindsEachVoucherUnderItsOwnPointOfSale) {
  Start();
  const std::string rows = FactE({Row(1, 1, 100, 21), Row(2, 1, 300, 21)});
  MakeTables(dir_.path(), rows);
  ASSERT_EQ(Count(Vandrel({"aut", "-cuit", kIssuerCuit}).out, "Felicitaciones"), 2);
  MakeTables(dir_.path(), rows);
  ProcessResult query = Vandrel({"cmp", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(query.out, "Felicitaciones: CAE "), 2) << query.out;
  ExpectTableHoldsWhatAfipGranted(2);
}

TEST_F(VandrelE2e, RefusedLoginsAreReportedAgainstTheFirstVoucher) {
  Start();
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21)}));
  // A ticket already granted to this certificate and kept elsewhere.
  cache_ = dir_ / "cache-of-another-install";
  Vandrel({"cmp", "-cuit", kIssuerCuit});
  ASSERT_EQ(sandbox_->Calls("LoginCms"), 1) << sandbox_->Log();
  cache_ = dir_ / "cache";

  struct Case {
    const char* what;
    std::string ca_file;
    std::string expected;
  } cases[] = {
      {"WSAA refuses", pki_->path() + "/ca.crt",
       "Error de login: AFIP no da un nuevo ingreso hasta que venza el ticket "
       "de acceso que ya entrego a este certificado"},
      {"server from an untrusted CA", other_pki_ + "/ca.crt",
       "Error de login: Sin respuesta del servicio de autenticacion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ca_file_ = c.ca_file;
    long logins_before = sandbox_->Calls("LoginCms");
    ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    auto table = FactERows();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0][kError].rfind(c.expected, 0), 0u) << table[0][kError];
    EXPECT_EQ(table[0][kCae], "");
    if (c.ca_file != pki_->path() + "/ca.crt") {
      EXPECT_EQ(sandbox_->Calls("LoginCms"), logins_before);
    }
  }
  EXPECT_EQ(sandbox_->Calls("FECAESolicitar"), 0);
}

TEST_F(VandrelE2e, LoginRefusedForTheClockSaysSoOnConsoleAndInTheResultFile) {
  SandboxOptions o;
  o.clock_offset_s = 3600;  // AFIP's clock an hour ahead of the shop's
  StartWith(o);
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21)}));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"});
  const std::string expected =
      "Error de login: AFIP rechazo el ingreso por la hora de esta "
      "computadora: revise la fecha, la hora y la zona horaria";
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
  EXPECT_NE(ReadFile(dir_ / "r.txt").find(expected), std::string::npos) << ReadFile(dir_ / "r.txt");
  EXPECT_EQ(FactERows()[0][kError].rfind(expected, 0), 0u);
  EXPECT_EQ(sandbox_->Calls("FECAESolicitar"), 0);
}

}  // namespace
}  // namespace e2e
