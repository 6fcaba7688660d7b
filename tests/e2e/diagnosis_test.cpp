// What a shop is told when logging in or reaching AFIP goes wrong: each
// diagnosis provoked for real against the sandbox, as the component's error
// description (the text vandrel shows after "Error de login: ").
#include "tests/e2e/component_fixture.h"

namespace e2e {
namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;

// Provokes login and service failures through the component's own interface and checks the Spanish
// text it gives for each. The tests vary the sandbox's clock, ticket lifetime and delays, or the
// certificate, CUIT, address and CA file the component uses. A refused call still returns S_OK:
// the refusal shows in its VARIANT_BOOL, and the reason is then read from the same object.
// Settings passed through the environment are set before the object that should see them is made.
bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// The description of a login that must fail.
std::string RefusedLogin(Iwsfev1* fe, const std::string& cert, const std::string& key,
                         const std::string& url) {
  // Starts as true so that a Login that never writes its result fails the check below.
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(fe->Login(cert, key, url, &ok), S_OK);
  EXPECT_FALSE(ok);
  std::string why;
  fe->ErrorDescription(&why);
  return why;
}

// An issuer certificate for `days` days, signed by the test CA, beside it.
std::string ShortLivedCertificate(const std::string& pki, int days) {
  // Fixed names in the PKI's folder: a second call there overwrites the first certificate.
  const std::string csr = pki + "/short.csr", cert = pki + "/short.crt";
  // The request is signed with the PKI's clave.key, so the new certificate pairs with the same key
  // as the usual one.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"/usr/bin/openssl", "req", "-new", "-key", pki + "/clave.key",
                                 "-out", csr, "-subj",
                                 std::string("/CN=short/serialNumber=CUIT ") + kIssuerCuit},
        std::vector<std::string>{"/usr/bin/openssl", "x509", "-req", "-in", csr, "-CA",
                                 pki + "/ca.crt", "-CAkey", pki + "/ca.key", "-set_serial", "7",
                                 "-days", std::to_string(days), "-out", cert}}) {
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    ProcessResult r = RunProcess(command);
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  return cert;
}

TEST_F(ComponentTest, LoginRefusedForTheClockSaysWhatToCheck) {
  struct Case {
    long long offset;  // the service's clock against ours
    // With the service an hour ahead, our request has already expired when it arrives; an hour
    // behind, it seems to be made in the future. The advice is the same for both, and the code
    // tells them apart.
    const char* code;
  } cases[] = {{3600, "xml.expirationTime.expired"}, {-3600, "xml.generationTime.invalid"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TempDir run;
    // A cache for each case, so no ticket from another run can spare the login that must be
    // refused.
    setenv("QORBIX_TA_CACHE", (run / "cache").c_str(), 1);
    SandboxOptions o;
    o.pki = pki();
    o.state = run / "state";
    o.clock_offset_s = c.offset;
    Sandbox sandbox(o);
    Iwsfev1* fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
    std::string why =
        RefusedLogin(fe, pki() + "/certificado.crt", pki() + "/clave.key", sandbox.WsaaUrl());
    EXPECT_TRUE(Has(why,
                    "AFIP rechazo el ingreso por la hora de esta "
                    "computadora: revise la fecha, la hora y la zona "
                    "horaria"))
        << why;
    EXPECT_TRUE(Has(why, c.code)) << why;
    fe->Release();
  }
}

TEST_F(ComponentTest, KeptTicketInItsLastMinutesStillServes) {
  // Tickets of five minutes are never offered as good for a whole run, so
  // the next login asks WSAA, which grants none while this one lives.
  SandboxOptions o;
  o.ticket_lifetime_s = 300;
  auto sandbox = StartWith(o);
  LoggedIn(*sandbox)->Release();
  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(fe->LastAuthorized(1, 6, &ok), S_OK);
  EXPECT_TRUE(ok) << Text(fe, &Iwsfev1::ErrorDescription);
  fe->Release();
  // Two requests but one ticket: the second login did ask and got none, so LastAuthorized worked
  // with the ticket kept from the first.
  EXPECT_EQ(sandbox->Calls("LoginCms"), 2);
  EXPECT_EQ(sandbox->Counter("tickets_issued"), 1);
}

TEST_F(ComponentTest, CertificateOfAnotherCuitIsNamedWithItsDates) {
  auto sandbox = Start();
  Iwsfev1* fe = LoggedIn(*sandbox);
  // Changed after logging in, so the login itself succeeds and the mismatch appears when the
  // service is used.
  fe->Cuit(20222222223.0);
  VARIANT_BOOL ok = VARIANT_TRUE;
  AddVoucher(fe, 1);
  ASSERT_EQ(fe->Authorize(1, 6, &ok), S_OK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Code(fe), 601);
  std::string why = Text(fe, &Iwsfev1::ErrorDescription);
  EXPECT_TRUE(Has(why,
                  "AFIP no acepta el certificado para facturar con la "
                  "CUIT 20222222223"))
      << why;
  EXPECT_TRUE(Has(why, "es de la CUIT 20111111112 (valido del ")) << why;
  ASSERT_EQ(fe->LastAuthorized(1, 6, &ok), S_OK);
  EXPECT_FALSE(ok);
  // A query must give the same explanation as an authorisation, dates included.
  EXPECT_EQ(Text(fe, &Iwsfev1::ErrorDescription), why);
  fe->Release();
}

TEST_F(ComponentTest, UnreachableServiceNamesTheHostAndWhatFailed) {
  setenv("QORBIX_TIMEOUT", "1", 1);
  // The delay applies to the first LoginCms call. The first two cases go to other addresses and
  // the third fails in the TLS handshake, so the fourth is the one that meets it, and 4 seconds
  // outlast the timeout of 1.
  auto sandbox = Start({"LoginCms:1:delay-4000"});
  // The last colon is the one before the port; the first belongs to the scheme.
  const std::string port = sandbox->url().substr(sandbox->url().rfind(':') + 1);
  struct Case {
    // An empty ca_file stands for the test PKI's own CA.
    std::string url, ca_file, expected;
  } cases[] = {
      {"https://no-such-host.invalid/ws/services/LoginCms", "",
       "no se encontro el servidor no-such-host.invalid: fallo la resolucion "
       "del nombre (DNS)"},
      {"https://127.0.0.1:1/ws/services/LoginCms", "",
       "no se pudo conectar con 127.0.0.1:1: la conexion fue rechazada"},
      {sandbox->WsaaUrl(), other_pki_ + "/ca.crt",
       "fallo la conexion segura (TLS) con 127.0.0.1:" + port +
           ": el certificado del servidor no es de confianza"},
      {sandbox->WsaaUrl(), "", "127.0.0.1:" + port + " no respondio dentro de los 1 segundos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Set in every round, or the wrong CA of the third case would remain for the fourth.
    setenv("QORBIX_CA_FILE", (c.ca_file.empty() ? pki() + "/ca.crt" : c.ca_file).c_str(), 1);
    Iwsfev1* fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
    std::string why = RefusedLogin(fe, pki() + "/certificado.crt", pki() + "/clave.key", c.url);
    // rfind from position 0 tests that the text begins this way; whatever follows is free.
    EXPECT_EQ(
        why.rfind("Sin respuesta del servicio de autenticacion " + c.url + ": " + c.expected, 0),
        0u)
        << why;
    fe->Release();
  }
}

TEST_F(ComponentTest, CertificateAboutToExpireIsWarnedAtLogin) {
  auto sandbox = Start();
  Iwsfev1* fe = LoggedIn(*sandbox);
  // The usual certificate must give no warning, which shows that the one below comes from the
  // short validity.
  EXPECT_EQ(Text(fe, &Iwsfev1::LoginWarning), "");
  fe->Release();

  std::string cert = ShortLivedCertificate(pki(), 10);
  fe = LoggedIn(*sandbox, cert);
  std::string warning = Text(fe, &Iwsfev1::LoginWarning);
  EXPECT_TRUE(Has(warning, "El certificado \"" + cert + "\" vence el ")) << warning;
  // Ten days from the moment it was made, which may be this same second.
  EXPECT_TRUE(Has(warning, "(faltan 9 dias)") || Has(warning, "(faltan 10 dias)")) << warning;
  fe->Release();
}

}  // namespace
}  // namespace e2e
