#include "qorbix/wsaa/wsaa_login.h"

#include <gtest/gtest.h>

#include "qorbix/iso_time.h"
#include "qorbix/tests/test_pki.h"
#include "tests/support/process.h"

namespace qorbix {
namespace {

using testing_support::TempDir;

// Nothing listens there: a login that gets as far as the network fails
// with a connection error, never with the texts these tests look for.
const char kNowhere[] = "https://127.0.0.1:1/ws/services/LoginCms";
constexpr long kDay = 24 * 3600;

class WsaaLoginTest : public ::testing::Test {
 protected:
  void SetUp() override { key_ = NewKey(); }
  void TearDown() override { EVP_PKEY_free(key_); }

  // A certificate valid from `from` to `to` seconds from now, and its key.
  void Certificate(long from, long to) {
    WriteKey(key_, dir_ / "clave.key");
    WriteCertificate(key_, dir_ / "certificado.crt", from, to);
  }
  // A ticket kept for that certificate, good for hours yet.
  void KeepTicket(const TicketCache& cache) {
    std::string error;
    auto c = Credentials::Load(dir_ / "certificado.crt", dir_ / "clave.key", &error);
    ASSERT_TRUE(c) << error;
    Ticket t;
    t.token = "token";
    t.sign = "sign";
    t.expiration = FormatIsoTime(std::time(nullptr) + 6 * 3600);
    ASSERT_TRUE(cache.Store(cache.FileFor(c->Fingerprint(), "wsfe", kNowhere), t));
  }
  LoginOutcome Login(const TicketCache& cache) {
    HttpsClient http{Config()};
    return WsaaLogin(http, cache, dir_ / "certificado.crt", dir_ / "clave.key", "wsfe", kNowhere);
  }

  TempDir dir_;
  EVP_PKEY* key_ = nullptr;
};

TEST_F(WsaaLoginTest, CertificateOutOfItsDatesIsRefusedBeforeAskingAfip) {
  TicketCache cache(dir_ / "cache");
  struct Case {
    long from, to;
    const char* expected;
  } cases[] = {{-2 * kDay, -kDay, "\" vencio el "},
               {kDay, 2 * kDay, "\" recien es valido desde el "}};
  for (const Case& c : cases) {
    Certificate(c.from, c.to);
    LoginOutcome out = Login(cache);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.exchanged);
    EXPECT_NE(out.error.find("El certificado \"" + (dir_ / "certificado.crt") + c.expected),
              std::string::npos)
        << out.error;
  }
}

TEST_F(WsaaLoginTest, KeptTicketServesAndTheNearExpiryIsWarned) {
  TicketCache cache(dir_ / "cache");
  struct Case {
    long to;
    bool warned;
  } cases[] = {{10 * kDay, true},
               {40 * kDay, false},
               // AFIP honours a ticket it granted whatever became of the
               // certificate since.
               {-60, false}};
  for (const Case& c : cases) {
    Certificate(-kDay, c.to);
    KeepTicket(cache);
    LoginOutcome out = Login(cache);
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.ticket.token, "token");
    EXPECT_EQ(out.certificate.cuit, "20111111112");
    EXPECT_EQ(out.warning.find(" vence el ") != std::string::npos, c.warned) << out.warning;
  }
}

}  // namespace
}  // namespace qorbix
