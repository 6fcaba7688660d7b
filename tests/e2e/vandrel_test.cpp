// vandrel as the calling application starts it, with the real component
// registered beside it, against the sandbox over HTTPS.
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/e2e/sandbox_process.h"
#include "tests/support/process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::CopyDist;
using testing_support::MakeTables;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::ReadTable;
using testing_support::RunProcess;
using testing_support::TempDir;

// Columns of fact_e as ReadTable prints them.
enum { kTipo, kPos, kNro, kCuit, kTipoDoc, kFecha, kTotal, kParcial, kIva,
       kCae, kVto, kError };

std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> out;
  std::stringstream s(row);
  for (std::string f; std::getline(s, f, '|');) out.push_back(f);
  while (out.size() <= kError) out.push_back("");
  return out;
}

// A fact_e row of a "B" voucher to a final consumer, as the calling
// application writes it.
std::string Row(int pos, int nro, double parcial, double iva,
                const std::string& fecha = TodayInArgentina(), int tipo = 6) {
  std::ostringstream r;
  r << "{\"tipo_comp\": " << tipo << ", \"pos\": " << pos << ", \"nro\": " << nro
    << ", \"cuit\": 0, \"tipodoc\": 99, \"fecha\": \"" << fecha
    << "\", \"total\": 0, \"parcial\": " << parcial << ", \"iva\": " << iva << "}";
  return r.str();
}

std::string FactE(const std::vector<std::string>& rows) {
  std::string json = "{\"fact_e\": [";
  for (size_t i = 0; i < rows.size(); ++i) json += (i ? ", " : "") + rows[i];
  return json + "]}";
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1))
    ++n;
  return n;
}

class VandrelE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki_ = new TempDir();
    MakeTestPki(pki_->path());
    other_pki_ = pki_->path() + "/other";
    fs::create_directory(other_pki_);
    MakeTestPki(other_pki_);
  }
  static void TearDownTestSuite() {
    delete pki_;
    pki_ = nullptr;
  }

  void SetUp() override {
    CopyDist(dir_.path());
    for (const char* f : {"certificado.crt", "clave.key"})
      fs::copy_file(pki_->path() + "/" + f, dir_ / f);
    ca_file_ = pki_->path() + "/ca.crt";
    cache_ = dir_ / "cache";
    ProcessResult r = RunProcess({dir_ / "regsvr", "/s", dir_ / "libqorbix.so"},
                                 Options());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }

  void Start(std::vector<std::string> faults = {}) {
    SandboxOptions o;
    o.pki = pki_->path();
    o.state = dir_ / "state";
    o.faults = std::move(faults);
    sandbox_ = std::make_unique<Sandbox>(o);
  }

  ProcessOptions Options(const std::string& cwd = "") const {
    ProcessOptions o;
    o.cwd = cwd.empty() ? dir_.path() : cwd;
    o.env = {{"VANDREL_REGISTRY", dir_ / "registry"},
             {"QORBIX_CA_FILE", ca_file_},
             {"QORBIX_TA_CACHE", cache_}};
    if (sandbox_) {
      o.env.push_back({"VANDREL_WSAA_TEST_HOST", sandbox_->url()});
      o.env.push_back({"VANDREL_WSFE_TEST_HOST", sandbox_->url()});
    }
    o.timeout_seconds = 60;
    return o;
  }

  ProcessResult Vandrel(std::vector<std::string> args,
                        const std::string& cwd = "") {
    args.insert(args.begin(), dir_ / "vandrel");
    return RunProcess(args, Options(cwd));
  }

  std::vector<std::vector<std::string>> FactERows() {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& r : ReadTable(dir_ / "fact_e.dbf"))
      rows.push_back(Fields(r));
    return rows;
  }

  static TempDir* pki_;
  static std::string other_pki_;
  TempDir dir_;
  std::string ca_file_;
  std::string cache_;
  std::unique_ptr<Sandbox> sandbox_;
};

TempDir* VandrelE2e::pki_ = nullptr;
std::string VandrelE2e::other_pki_;

TEST_F(VandrelE2e, AuthorisesRecordsDumpsAndRecoversWithCmp) {
  Start();
  const std::string rows = FactE({Row(1, 1, 100, 21), Row(1, 1, 50, 10.5),
                                  Row(1, 2, 200, 21), Row(1, 2, 30, 0)});
  MakeTables(dir_.path(), rows);
  // Started from another folder: the certificate and key are found beside
  // the program, the dumps and the result file land where it was started.
  std::string elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit, "-salida",
                               "resultado.txt", "-debug", "1"},
                              elsewhere);
  ASSERT_EQ(Count(run.out, "Felicitaciones: CAE "), 2)
      << run.out << run.err << sandbox_->Log();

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
            "cae=" + last[kCae] + "\r\nvencimiento=" + last[kVto] + "\r\n");

  // The dump holds the second voucher as the workflow computed it, and no
  // credential: neither the ticket nor anything of the key.
  std::string request = ReadFile(elsewhere + "/request.xml");
  for (const char* amount :
       {"<ImpTotal>272.00</ImpTotal>", "<ImpNeto>200.00</ImpNeto>",
        "<ImpOpEx>30.00</ImpOpEx>", "<ImpIVA>42.00</ImpIVA>",
        "<BaseImp>200.00</BaseImp>", "<Importe>42.00</Importe>"})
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
  EXPECT_NE(ReadFile(elsewhere + "/response.xml").find("<CAE>" + last[kCae]),
            std::string::npos);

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
      {Row(1, 1, 100, 21, "20200102"),
       "La fecha no es correcta. Actualice el dato FACT_E.FECHA"},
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

TEST_F(VandrelE2e, DroppedRequestIsSettledWith602AndTheRunGoesOn) {
  Start({"FECAESolicitar:1:drop"});
  // Two first vouchers of two points of sale: whichever goes first is
  // dropped, the other is authorised.
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21), Row(2, 1, 100, 21)}));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 1) << run.out;
  int with_cae = 0;
  for (const auto& r : FactERows()) {
    EXPECT_EQ(r[kError], "") << "a 602 records nothing";
    with_cae += r[kCae].empty() ? 0 : 1;
  }
  EXPECT_EQ(with_cae, 1);
  EXPECT_EQ(sandbox_->Calls("FECompConsultar"), 1);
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
       "Error de login: El CEE ya posee un TA valido para el acceso al WSN "
       "solicitado"},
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

}  // namespace
}  // namespace e2e
