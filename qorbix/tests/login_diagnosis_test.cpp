/*
 * Checks the Spanish advice given when a login or an invoice is refused, or when a certificate is
 * outside its dates or close to its end. The current time is passed in as a number and the fixture
 * fixes the zone and the certificate, so the dates in the texts do not depend on the machine. Some
 * tests look for pieces of a text, others compare the whole of it.
 */
#include "qorbix/wsaa/login_diagnosis.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "qorbix/tests/test_env.h"

namespace qorbix {
namespace {

constexpr std::time_t kDay = 24 * 3600;
constexpr std::time_t kNow = 1797346800;  // 15/12/2026 12:00 in Argentina

// The shop's computer in Argentina, with a faked time. The zone is written
// out so that no time-zone database is needed.
class LoginDiagnosisTest : public ::testing::Test {
 protected:
  // The zone must be set and read before a test formats a local time. The old value is copied into
  // a string because changing the environment may invalidate the pointer getenv returned.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
    SetEnv("TZ", kArgentinaTz);
    ReadTz();
    cert_.file = "certificado.crt";
    cert_.cuit = "20111111112";
    cert_.not_before = 1796094000;  // 01/12/2026 00:00
    cert_.not_after = 1827630000;   // 01/12/2027 00:00
  }
  // The environment belongs to the whole process, so the old zone is put back, or removed if there
  // was none, for the tests that follow.
  void TearDown() override {
    if (had_tz_) SetEnv("TZ", old_tz_);
    else UnsetEnv("TZ");
    ReadTz();
  }
  static bool Has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
  }

  CertificateInfo cert_;
  bool had_tz_ = false;
  std::string old_tz_;
};

// The ns1: prefix is left out of the code shown, and a code without it is understood too. For
// coe.alreadyAuthenticated the latest end is the given time plus 12 hours: 15/12 12:00 becomes
// 16/12 00:00.
TEST_F(LoginDiagnosisTest, WsaaRefusalsSayWhatToDo) {
  struct Case {
    std::string code, text;
    std::vector<std::string> expected;
  } cases[] = {
      {"ns1:xml.generationTime.invalid",
       "generationTime posee formato o valor invalido",
       {"AFIP rechazo el ingreso por la hora de esta computadora: revise la "
        "fecha, la hora y la zona horaria (Argentina: UTC-03:00); ahora indica "
        "15/12/2026 12:00:00 (UTC-03:00).",
        "(AFIP: xml.generationTime.invalid: generationTime posee formato o valor invalido)"}},
      {"ns1:xml.expirationTime.expired",
       "expirationTime vencido",
       {"revise la fecha, la hora y la zona horaria", "xml.expirationTime.expired"}},
      {"xml.expirationTime.invalid", "", {"revise la fecha, la hora y la zona horaria"}},
      {"ns1:coe.alreadyAuthenticated",
       "El CEE ya posee un TA valido para el acceso al WSN solicitado",
       {"AFIP no da un nuevo ingreso hasta que venza el ticket de acceso que ya "
        "entrego a este certificado, a mas tardar el 16/12/2026 00:00 (AFIP lo "
        "mantiene valido hasta 12 horas desde que lo entrego).",
        "El CEE ya posee un TA valido"}},
      {"ns1:cms.cert.expired",
       "Certificado expirado",
       {"AFIP rechazo el certificado \"certificado.crt\" por vencido o todavia "
        "no valido: es valido del 01/12/2026 00:00 al 01/12/2027 00:00 y esta "
        "computadora indica 15/12/2026 12:00:00 (UTC-03:00)."}},
      // Refusals without advice of ours keep AFIP's words alone.
      {"ns1:cms.cert.untrusted",
       "Certificado no emitido por AC de confianza",
       {"Certificado no emitido por AC de confianza"}},
  };
  for (const Case& c : cases) {
    std::string text = ExplainLoginRefusal(c.code, c.text, cert_, kNow);
    for (const std::string& e : c.expected) EXPECT_TRUE(Has(text, e)) << text;
  }
  // Compared whole, since a search for the words would also pass if advice or the code were added
  // to them.
  EXPECT_EQ(ExplainLoginRefusal("ns1:cms.cert.untrusted",
                                "Certificado no emitido "
                                "por AC de confianza",
                                cert_, kNow),
            "Certificado no emitido por AC de confianza");
}

TEST_F(LoginDiagnosisTest, CertificateDatesAndTheWarningAhead) {
  // Both ends of the validity belong to it; one second after not_after is already expired.
  EXPECT_EQ(CertificateValidityProblem(cert_, kNow), "");
  EXPECT_EQ(CertificateValidityProblem(cert_, cert_.not_after), "");
  EXPECT_EQ(CertificateValidityProblem(cert_, cert_.not_before), "");

  std::string expired = CertificateValidityProblem(cert_, cert_.not_after + 1);
  EXPECT_TRUE(Has(expired,
                  "El certificado \"certificado.crt\" vencio el "
                  "01/12/2027 00:00 (era valido del 01/12/2026 00:00 "
                  "al 01/12/2027 00:00"))
      << expired;
  EXPECT_TRUE(Has(expired, "Tramite un certificado nuevo")) << expired;
  std::string early = CertificateValidityProblem(cert_, cert_.not_before - kDay);
  EXPECT_TRUE(Has(early, "recien es valido desde el 01/12/2026 00:00")) << early;
  EXPECT_TRUE(Has(early, "indica 30/11/2026 00:00:00 (UTC-03:00)")) << early;

  struct Case {
    std::time_t before_expiry;
    std::string expected;  // "" = no warning
  } cases[] = {
      {31 * kDay, ""},
      {30 * kDay + 1, ""},
      {30 * kDay, "(faltan 30 dias)"},
      {kDay + 60, "(falta 1 dia)"},
      {60, "(vence hoy)"},
      {-60, ""},  // expired: an error, not a warning
  };
  // The limit is compared in seconds: exactly 30 days warns, one second more does not. The days
  // shown are whole days rounded down, so 86460 seconds gives 1 day, and 60 seconds, less than a
  // day, is told as today.
  for (const Case& c : cases) {
    std::string w = CertificateExpiryWarning(cert_, cert_.not_after - c.before_expiry);
    if (c.expected.empty()) {
      EXPECT_EQ(w, "") << c.before_expiry;
    } else {
      EXPECT_TRUE(Has(w,
                      "El certificado \"certificado.crt\" vence el "
                      "01/12/2027 00:00 " +
                          c.expected))
          << w;
    }
  }
}

TEST_F(LoginDiagnosisTest, TicketOfAnotherCuitNamesBothWithTheDates) {
  // The text names both the certificate's own CUIT and the one asked for. The 601 at its end is
  // put there by the function, not by the caller.
  EXPECT_EQ(ExplainCuitRefusal("CUIT no autorizada", cert_, "20222222223"),
            "AFIP no acepta el certificado para facturar con la CUIT "
            "20222222223: el certificado \"certificado.crt\" es de la CUIT "
            "20111111112 (valido del 01/12/2026 00:00 al 01/12/2027 00:00). "
            "Use el certificado de la CUIT que factura, o autorice en AFIP "
            "(Administrador de Relaciones) el servicio wsfe de la CUIT "
            "20222222223 para este certificado. (AFIP: 601: CUIT no autorizada)");
}

}  // namespace
}  // namespace qorbix
