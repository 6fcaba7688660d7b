// The real component, loaded as vandrel loads it, against the sandbox over
// HTTPS: every outcome the workflow relies on, and every way a request can
// fail in transit.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "tests/e2e/component_fixture.h"

namespace e2e {
namespace {

TEST_F(ComponentTest, ApprovesLooksUpAndKeepsOneConnection) {
  auto sandbox = Start();
  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;

  std::string first_cae;
  for (int n = 1; n <= 3; ++n) {
    AddVoucher(fe, n);
    ASSERT_EQ(fe->Authorize(1, 6, &ok), S_OK)
        << Text(fe, &Iwsfev1::ErrorDescription) << sandbox->Log();
    ASSERT_TRUE(ok);
    EXPECT_EQ(Item(fe, &Iwsfev1::ItemResult), "A") << Item(fe, &Iwsfev1::ObservationText);
    std::string cae = Item(fe, &Iwsfev1::ItemCae);
    EXPECT_EQ(cae.size(), 14u) << cae;
    EXPECT_EQ(Item(fe, &Iwsfev1::ItemCaeDue).size(), 8u);
    if (n == 1) first_cae = cae;
  }

  // The exchanged documents are there to read, with the ticket masked.
  std::string request = Text(fe, &Iwsfev1::RequestXml);
  EXPECT_NE(request.find("<ImpIVA>21.00</ImpIVA>"), std::string::npos) << request;
  EXPECT_NE(request.find("<Token>***</Token>"), std::string::npos) << request;
  EXPECT_NE(request.find("<Sign>***</Sign>"), std::string::npos) << request;
  EXPECT_NE(Text(fe, &Iwsfev1::ResponseXml).find("FECAESolicitarResponse"), std::string::npos);

  ASSERT_EQ(fe->LastAuthorized(1, 6, &ok), S_OK);
  EXPECT_TRUE(ok);
  double last = 0;
  fe->LastAuthorizedNumber(&last);
  EXPECT_EQ(last, 3);

  ASSERT_EQ(fe->QueryVoucher(6, 1, 1, &ok), S_OK);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Text(fe, &Iwsfev1::QueriedCae), first_cae);
  EXPECT_EQ(Text(fe, &Iwsfev1::QueriedCaeDue).size(), 8u);

  ASSERT_EQ(fe->QueryVoucher(6, 1, 4, &ok), S_OK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Code(fe), 602);

  fe->Release();
  EXPECT_EQ(sandbox->Calls("LoginCms"), 1);
  EXPECT_EQ(sandbox->Counter("tls_handshakes"), 1);
}

TEST_F(ComponentTest, TicketIsKeptOwnerOnlyAndReusedByTheNextRun) {
  auto sandbox = Start();
  LoggedIn(*sandbox)->Release();
  std::string cache = dir_ / "cache";
  struct stat st;
  ASSERT_EQ(stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(cache)) {
    ++files;
    ASSERT_EQ(stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
  }
  EXPECT_EQ(files, 1);

  // A later run (a new object, as a new process makes) logs in from the
  // kept ticket, and it works for WSFEv1.
  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(fe->LastAuthorized(1, 6, &ok), S_OK);
  EXPECT_TRUE(ok) << Text(fe, &Iwsfev1::ErrorDescription);
  fe->Release();
  EXPECT_EQ(sandbox->Calls("LoginCms"), 1);

  // Cowsaa shares the same ticket.
  Iwsaa* aa = Make<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa);
  ok = VARIANT_FALSE;
  ASSERT_EQ(
      aa->Login(pki() + "/certificado.crt", pki() + "/clave.key", "wsfe", sandbox->WsaaUrl(), &ok),
      S_OK);
  EXPECT_TRUE(ok);
  std::string token, expiration;
  aa->Token(&token);
  aa->ExpirationTime(&expiration);
  EXPECT_FALSE(token.empty());
  EXPECT_FALSE(expiration.empty());
  aa->Release();
  EXPECT_EQ(sandbox->Calls("LoginCms"), 1);

  // Without the kept ticket WSAA refuses, and the refusal is what the
  // caller gets to show.
  std::filesystem::remove_all(cache);
  fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  ok = VARIANT_TRUE;
  ASSERT_EQ(fe->Login(pki() + "/certificado.crt", pki() + "/clave.key", sandbox->WsaaUrl(), &ok),
            S_OK);
  EXPECT_FALSE(ok);
  // ... and says when a login can work again.
  std::string why = Text(fe, &Iwsfev1::ErrorDescription);
  EXPECT_EQ(why.rfind("AFIP no da un nuevo ingreso hasta que venza el ticket "
                      "de acceso que ya entrego a este certificado, a mas "
                      "tardar el ",
                      0),
            0u)
      << why;
  EXPECT_NE(why.find("hasta 12 horas"), std::string::npos) << why;
  EXPECT_NE(why.find("(AFIP: coe.alreadyAuthenticated: El CEE ya posee un TA "
                     "valido para el acceso al WSN solicitado)"),
            std::string::npos)
      << why;
  fe->Release();
}

TEST_F(ComponentTest, RejectionsAreAnswersNotFailures) {
  auto sandbox = Start();
  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  struct Case {
    double number;
    std::string date;
  } cases[] = {
      {5, TodayInArgentina()},  // number out of sequence
      {1, "20200101"},          // date out of range
  };
  for (const Case& c : cases) {
    AddVoucher(fe, c.number, c.date);
    ASSERT_EQ(fe->Authorize(1, 6, &ok), S_OK) << Text(fe, &Iwsfev1::ErrorDescription);
    if (ok) {
      EXPECT_NE(Item(fe, &Iwsfev1::ItemResult), "A");
      EXPECT_EQ(Item(fe, &Iwsfev1::ObservationCode), "10016");
      EXPECT_FALSE(Item(fe, &Iwsfev1::ObservationText).empty());
      EXPECT_EQ(Item(fe, &Iwsfev1::ItemCae), "");
    }
    // The reason stays readable through the look-up that diagnoses it.
    EXPECT_EQ(Code(fe), 10016);
    ASSERT_EQ(fe->LastAuthorized(1, 6, &ok), S_OK);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Code(fe), 10016);
  }
  fe->Release();
}

TEST_F(ComponentTest, FailuresInTransitFailTheCall) {
  struct Case {
    const char* fault;
    bool authorised_anyway;  // what a look-up afterwards finds
  } cases[] = {
      {"lose-answer", true},
      {"garbage", true},
      {"drop", false},
      {"http500", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir run;
    SandboxOptions o;
    o.pki = pki();
    o.state = run / "state";
    o.faults = {std::string("FECAESolicitar:1:") + c.fault};
    setenv("QORBIX_TA_CACHE", (run / "cache").c_str(), 1);
    Sandbox sandbox(o);
    Iwsfev1* fe = LoggedIn(sandbox);
    VARIANT_BOOL ok = VARIANT_FALSE;
    AddVoucher(fe, 1);
    EXPECT_TRUE(Failed(fe->Authorize(1, 6, &ok)));
    std::string why;
    fe->GetErrorInfo(&why);
    EXPECT_FALSE(why.empty());

    ASSERT_EQ(fe->QueryVoucher(6, 1, 1, &ok), S_OK) << Text(fe, &Iwsfev1::ErrorDescription);
    EXPECT_EQ(ok != 0, c.authorised_anyway);
    if (!ok) {
      EXPECT_EQ(Code(fe), 602);
    }

    // The object goes on working: the next voucher gets through.
    AddVoucher(fe, c.authorised_anyway ? 2 : 1);
    ASSERT_EQ(fe->Authorize(1, 6, &ok), S_OK);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Item(fe, &Iwsfev1::ItemResult), "A");
    fe->Release();
  }
}

TEST_F(ComponentTest, TimeoutBoundsEachRequest) {
  setenv("QORBIX_TIMEOUT", "1", 1);
  auto sandbox = Start({"FECAESolicitar:1:delay-4000"});
  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  AddVoucher(fe, 1);
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(Failed(fe->Authorize(1, 6, &ok)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  fe->Release();
}

TEST_F(ComponentTest, UntrustedPeersAreRefused) {
  auto sandbox = Start();
  VARIANT_BOOL ok = VARIANT_TRUE;

  // A server whose certificate chains to no CA we trust (or a trust file
  // that cannot be read): no login, and nothing reaches it beyond the
  // refused handshake.
  struct Case {
    std::string ca_file;  // "" = the system's trust store only
    const char* expected;
  } cases[] = {
      {other_pki_ + "/ca.crt", "certificate"},
      {"", "certificate"},
      {pki() + "/no-such-ca.crt", "QORBIX_CA_FILE"},
  };
  for (const Case& c : cases) {
    if (c.ca_file.empty()) unsetenv("QORBIX_CA_FILE");
    else setenv("QORBIX_CA_FILE", c.ca_file.c_str(), 1);
    Iwsfev1* fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
    ASSERT_EQ(fe->Login(pki() + "/certificado.crt", pki() + "/clave.key", sandbox->WsaaUrl(), &ok),
              S_OK);
    EXPECT_FALSE(ok);
    EXPECT_NE(Text(fe, &Iwsfev1::ErrorDescription).find(c.expected), std::string::npos)
        << Text(fe, &Iwsfev1::ErrorDescription);
    fe->Release();
  }
  EXPECT_EQ(sandbox->Calls("LoginCms"), 0);

  // An issuer certificate from a CA the service does not trust.
  setenv("QORBIX_CA_FILE", (pki() + "/ca.crt").c_str(), 1);
  Iwsfev1* fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  ASSERT_EQ(fe->Login(other_pki_ + "/certificado.crt", other_pki_ + "/clave.key",
                      sandbox->WsaaUrl(), &ok),
            S_OK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Text(fe, &Iwsfev1::ErrorDescription), "Certificado no emitido por AC de confianza");
  fe->Release();
}

}  // namespace
}  // namespace e2e
