// The Windows engine against the Linux sandbox, over real HTTPS at
// https://localhost:PORT, with keys and certificates made by openssl. Run
// by windows_sandbox.sh, which starts the sandbox, makes the files, passes
// their places in the environment and, afterwards, has openssl verify the
// signature written here.
#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "qorbix/credentials/credentials.h"
#include "qorbix/file_lookup.h"
#include "qorbix/transport/https_client.h"
#include "qorbix/soap_envelope.h"
#include "qorbix/tests/test_env.h"
#include "qorbix/wsaa/ticket_cache.h"
#include "qorbix/wsaa/wsaa_login.h"
#include "qorbix/wsaa/wsaa_messages.h"
#include "qorbix/wsfe/wsfe_messages.h"

namespace qorbix {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

std::string Pki(const std::string& name) { return Env("QORBIX_TEST_PKI") + "/" + name; }
std::string Url(const std::string& path) { return Env("QORBIX_TEST_URL") + path; }
const std::string kWsaa = "/ws/services/LoginCms";
const std::string kWsfe = "/wsfev1/service.asmx";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A counter of the sandbox's stats.json ("tls_handshakes", "LoginCms").
long long Stat(const std::string& name) {
  const std::string json = Read(Env("QORBIX_TEST_STATS"));
  size_t at = json.find("\"" + name + "\": ");
  return at == std::string::npos ? 0 : std::atoll(json.c_str() + at + name.size() + 4);
}

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

class WindowsSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnv("QORBIX_CA_FILE", Pki("ca.crt"));
    UnsetEnv("QORBIX_TIMEOUT");
  }
};

TEST_F(WindowsSandbox, ReadsPkcs1AndPkcs8Keys) {
  std::string fingerprint = Read(Pki("fingerprint.txt")).substr(0, 64);
  for (const char* key : {"clave.key", "clave-pkcs1.key"}) {
    std::string error;
    auto c = Credentials::Load(Pki("certificado.crt"), Pki(key), &error);
    ASSERT_TRUE(c) << key << ": " << error;
    EXPECT_EQ(c->Info().cuit, "20111111112");
    EXPECT_EQ(c->Fingerprint(), fingerprint);
    const std::time_t now = std::time(nullptr);
    EXPECT_LT(c->Info().not_before, now);
    EXPECT_GT(c->Info().not_after, now + 700 * 24 * 3600);
  }
}

// Each file the shop might be given says what it is, as on Linux.
TEST_F(WindowsSandbox, NamesWhatIsWrongWithTheFiles) {
  struct Case {
    const char* cert;
    const char* key;
    const char* expected;
  } cases[] = {
      {"certificado.crt", "missing.key", "No se puede leer la clave privada"},
      {"missing.crt", "clave.key", "No se puede leer el certificado"},
      {"certificado.crt", "clave-cifrada.key", "esta cifrada con una frase secreta"},
      {"certificado.crt", "clave.der", "esta en formato DER (binario) y vandrel la lee"},
      {"certificado.crt", "clave-der-cifrada.der", "en formato DER (binario) y cifrada"},
      {"certificado.crt", "certificado.p12", "es un archivo PKCS#12"},
      {"certificado.crt", "certificado.crt", "contiene un certificado, no una clave"},
      {"clave.key", "clave.key", "contiene una clave privada"},
      {"certificado.der", "clave.key", "El certificado"},
      {"certificado.crt", "server.key", "no corresponde al certificado"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Credentials::Load(Pki(c.cert), Pki(c.key), &error)) << c.key;
    EXPECT_TRUE(Has(error, c.expected)) << c.cert << " " << c.key << ": " << error;
    EXPECT_FALSE(Has(error, "BEGIN")) << error;  // no key material
  }
}

// Written for `openssl cms -verify` on the Linux side.
TEST_F(WindowsSandbox, SignsTheLoginRequest) {
  std::string error;
  auto c = Credentials::Load(Pki("certificado.crt"), Pki("clave.key"), &error);
  ASSERT_TRUE(c) << error;
  const std::string tra = BuildTra(RandomUint32(), std::time(nullptr), "wsfe");
  const std::string cms = c->Sign(tra);
  ASSERT_FALSE(cms.empty());
  EXPECT_EQ(cms.find_first_of("\r\n"), std::string::npos);
  std::ofstream(Env("QORBIX_TEST_OUT") + "/tra.xml", std::ios::binary) << tra;
  std::ofstream(Env("QORBIX_TEST_OUT") + "/tra.cms.b64", std::ios::binary) << cms;
}

// A login and a voucher over one TLS connection, each sent once.
TEST_F(WindowsSandbox, LogsInAndAuthorisesOverOneConnection) {
  SetEnv("QORBIX_TA_CACHE", Env("QORBIX_TEST_OUT") + "/tickets");
  const long long handshakes = Stat("tls_handshakes");
  const long long logins = Stat("LoginCms");
  HttpsClient http{ReadConfig()};
  TicketCache cache{ReadConfig().ticket_folder};
  LoginOutcome login =
      WsaaLogin(http, cache, Pki("certificado.crt"), Pki("clave.key"), "wsfe", Url(kWsaa));
  ASSERT_TRUE(login.ok) << login.error;
  const WsfeAuth auth{login.ticket.token, login.ticket.sign, "20111111112"};

  HttpReply last = http.PostSoap(Url(kWsfe), "http://ar.gov.afip.dif.FEV1/FECompUltimoAutorizado",
                                 SoapEnvelope(LastAuthorizedBody(auth, 1, 6)), true);
  ASSERT_TRUE(last.delivered) << last.error;
  LastAuthorizedAnswer got;
  ASSERT_TRUE(ReadLastAuthorizedAnswer(ParseSoap(last.body), &got)) << last.body;

  PendingVoucher v;
  v.concept = 1;
  v.doc_type = 99;
  v.first_number = v.last_number = got.number + 1;
  v.total = v.net = 121;
  v.net = 100;
  v.currency = "PES";
  v.currency_rate = 1;
  v.receptor_condition = 5;
  v.vat = {{5, 100, 21}};
  HttpReply cae = http.PostSoap(Url(kWsfe), "http://ar.gov.afip.dif.FEV1/FECAESolicitar",
                                SoapEnvelope(CaeRequestBody(auth, 1, 6, v)), false);
  ASSERT_TRUE(cae.delivered) << cae.error;
  CaeAnswer answer;
  ASSERT_TRUE(ReadCaeAnswer(ParseSoap(cae.body), &answer)) << cae.body;
  EXPECT_EQ(answer.result, "A") << cae.body;
  EXPECT_EQ(answer.cae.size(), 14u) << cae.body;

  EXPECT_EQ(Stat("LoginCms") - logins, 1);
  EXPECT_EQ(Stat("FECAESolicitar"), 1);
  EXPECT_EQ(Stat("tls_handshakes") - handshakes, 1);

  // The next run finds the kept ticket: no second login.
  HttpsClient again{ReadConfig()};
  LoginOutcome second =
      WsaaLogin(again, cache, Pki("certificado.crt"), Pki("clave.key"), "wsfe", Url(kWsaa));
  EXPECT_TRUE(second.ok) << second.error;
  EXPECT_EQ(Stat("LoginCms") - logins, 1);
}

// Sends one look-up with QORBIX_CA_FILE as given ("" unset) and checks
// what the caller is told; the sandbox must not have served it.
void ExpectRefused(const std::string& url, const std::string& ca_file,
                   const std::string& expected) {
  const long long calls = Stat("FECompUltimoAutorizado");
  if (ca_file.empty()) UnsetEnv("QORBIX_CA_FILE");
  else SetEnv("QORBIX_CA_FILE", ca_file);
  HttpsClient http{ReadConfig()};
  HttpReply r =
      http.PostSoap(url, "x", SoapEnvelope(LastAuthorizedBody({"t", "s", "1"}, 1, 6)), false);
  EXPECT_FALSE(r.delivered) << url;
  EXPECT_TRUE(Has(r.error, expected)) << url << " " << ca_file << ": " << r.error;
  EXPECT_EQ(Stat("FECompUltimoAutorizado"), calls) << r.error;
}

// An untrusted server gets no request. Run in a process of its own: wine
// shares kept connections between WinHTTP sessions, so a connection an
// earlier test made (and checked) would be reused.
TEST_F(WindowsSandbox, UntrustedServerGetsNoRequest) {
  // Without QORBIX_CA_FILE the Windows store decides and the test CA is
  // not in it (12175 on Windows, 12157 under wine).
  ExpectRefused(Url(kWsfe), "", "fallo la conexion segura (TLS) con localhost:");
  const long long calls = Stat("FECompUltimoAutorizado");
  HttpsClient http{ReadConfig()};
  HttpReply r = http.PostSoap(Url(kWsfe), "x", "<x/>", true);
  EXPECT_TRUE(Has(r.error, "WinHTTP 12157") || Has(r.error, "WinHTTP 12175")) << r.error;
  // Another CA than the server's: refused after the headers, before the
  // body (the sandbox counts only whole requests).
  ExpectRefused(Url(kWsfe), Pki("other/ca.crt"),
                "el certificado del servidor no es de confianza para esta "
                "computadora; revise la fecha de la computadora, los "
                "certificados raiz de Windows y QORBIX_CA_FILE. (el "
                "certificado del servidor no lleva a una autoridad de "
                "QORBIX_CA_FILE");
  EXPECT_EQ(Stat("FECompUltimoAutorizado"), calls);
}

// Each failure to reach a server is told as on Linux.
TEST_F(WindowsSandbox, TransportFailuresAreDiagnosed) {
  struct Case {
    std::string url, ca_file, expected;
  } cases[] = {
      {Url(kWsfe), Pki("missing-ca.crt"), "revise QORBIX_CA_FILE"},
      {"https://localhost:1/wsfev1/service.asmx", Pki("ca.crt"),
       "no se pudo conectar con localhost:1"},
      {"https://no-such-host.invalid/x", Pki("ca.crt"),
       "no se encontro el servidor no-such-host.invalid"},
      {"http://localhost:1/x", Pki("ca.crt"), "solo se admiten direcciones https://"},
  };
  for (const Case& c : cases) ExpectRefused(c.url, c.ca_file, c.expected);
}

// QORBIX_TIMEOUT bounds the whole exchange: the sandbox holds the answer
// (its first FECompConsultar is delayed 5 s).
TEST_F(WindowsSandbox, TimeOutIsTold) {
  SetEnv("QORBIX_TIMEOUT", "1");
  HttpsClient http{ReadConfig()};
  const auto start = GetTickCount64();
  HttpReply r =
      http.PostSoap(Url(kWsfe), "x", SoapEnvelope(QueryBody({"t", "s", "1"}, 6, 1, 1)), true);
  const auto took = GetTickCount64() - start;
  EXPECT_FALSE(r.delivered);
  EXPECT_TRUE(Has(r.error, "no respondio dentro de los 1 segundos")) << r.error;
  EXPECT_LT(took, 4000u);
}

}  // namespace
}  // namespace qorbix
