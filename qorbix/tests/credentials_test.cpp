/*
 * Checks Credentials from the files on disk to the signed result. The fixture writes a matching
 * key and certificate, a second key and a locked key into a temporary folder; single tests add the
 * same key in other formats. Loading must either give an object that signs and describes its
 * certificate, or fail with a message that names the file and the problem. The refused loads are
 * also searched for key text, since messages may be shown to people.
 */
#include "qorbix/credentials/credentials.h"

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pkcs12.h>

#include "qorbix/tests/test_pki.h"
#include "tests/support/process.h"

namespace qorbix {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The formats a shop's files come in from other tools.
void WriteDerKey(EVP_PKEY* key, const std::string& path, bool encrypted) {
  BIO* bio = BIO_new_file(path.c_str(), "wb");
  // With no callback given, OpenSSL takes the last argument as the passphrase itself, ending at
  // its null byte. The parameter is a plain void pointer, so the array cannot be const.
  static char pass[] = "secret";
  if (encrypted) i2d_PKCS8PrivateKey_bio(bio, key, EVP_aes_128_cbc(), nullptr, 0, nullptr, pass);
  else i2d_PrivateKey_bio(bio, key);
  BIO_free(bio);
}

// The caller owns the result and frees it with X509_free.
X509* ReadCertificate(const std::string& path) {
  BIO* bio = BIO_new_file(path.c_str(), "r");
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return cert;
}

void WriteDerCertificate(X509* cert, const std::string& path) {
  BIO* bio = BIO_new_file(path.c_str(), "wb");
  i2d_X509_bio(bio, cert);
  BIO_free(bio);
}

void WritePkcs12(EVP_PKEY* key, X509* cert, const std::string& path) {
  // The zeros leave the algorithms and iteration counts to OpenSSL's defaults. Key and certificate
  // are only read; they stay the caller's to free.
  PKCS12* p12 = PKCS12_create("secret", "shop", key, cert, nullptr, 0, 0, 0, 0, 0);
  BIO* bio = BIO_new_file(path.c_str(), "wb");
  i2d_PKCS12_bio(bio, p12);
  BIO_free(bio);
  PKCS12_free(p12);
}

// Gives each test fresh files: clave.key with its certificado.crt, other.key, which fits no
// certificate here, and locked.key, the first key under a passphrase. The keys stay in memory too,
// so a test can write them in further formats, and are freed in TearDown.
class CredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = NewKey();
    other_ = NewKey();
    WriteKey(key_, dir_ / "clave.key");
    WriteCertificate(key_, dir_ / "certificado.crt");
    WriteKey(other_, dir_ / "other.key");
    WriteKey(key_, dir_ / "locked.key", true);
  }
  void TearDown() override {
    EVP_PKEY_free(key_);
    EVP_PKEY_free(other_);
  }
  // No line of the key's PEM body may show up in a message.
  void ExpectNoKeyText(const std::string& message, const std::string& key) {
    std::istringstream lines(ReadFile(key));
    std::string line;
    while (std::getline(lines, line)) {
      // Skips the BEGIN and END lines, which are no secret, and lines of 20 characters or fewer,
      // such as a short last one, which could match by chance.
      if (line.size() > 20 && line.find("-----") == std::string::npos) {
        EXPECT_EQ(message.find(line), std::string::npos) << message;
      }
    }
  }

  TempDir dir_;
  EVP_PKEY* key_ = nullptr;
  EVP_PKEY* other_ = nullptr;
};

TEST_F(CredentialsTest, SignsTheContentAttachedWithTheSignerCertificate) {
  std::string error;
  auto c = Credentials::Load(dir_ / "certificado.crt", dir_ / "clave.key", &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->Fingerprint().size(), 64u);

  // The line end is part of the content: the comparison below fails if signing or verifying
  // changes even that.
  const std::string tra = "<loginTicketRequest version=\"1.0\"/>\r\n";
  std::string b64 = c->Sign(tra);
  ASSERT_FALSE(b64.empty());
  // The base64 must be one unbroken line.
  EXPECT_EQ(b64.find('\n'), std::string::npos);

  // Decode and verify with nothing but the CMS itself: the certificate
  // must travel inside, and the content must be attached byte for byte.
  BIO* b64bio =
      BIO_push(BIO_new(BIO_f_base64()), BIO_new_mem_buf(b64.data(), static_cast<int>(b64.size())));
  // Without this flag the base64 filter expects line breaks and would not read a single long line.
  BIO_set_flags(b64bio, BIO_FLAGS_BASE64_NO_NL);
  CMS_ContentInfo* cms = d2i_CMS_bio(b64bio, nullptr);
  // Frees both BIOs of the chain. The memory BIO only refers to `b64`, which therefore has to live
  // until here.
  BIO_free_all(b64bio);
  ASSERT_NE(cms, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  // No certificates and no separate content are passed, so both must come from the CMS. The
  // signature is checked but not the signer's chain, as there is no store to check it against.
  // CMS_BINARY keeps line ends from being translated.
  EXPECT_EQ(CMS_verify(cms, nullptr, nullptr, nullptr, out, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY),
            1);
  char* data = nullptr;
  long n = BIO_get_mem_data(out, &data);
  // `data` points into the BIO's own buffer, so it is copied before the BIO is freed.
  EXPECT_EQ(std::string(data, n), tra);
  BIO_free(out);
  CMS_ContentInfo_free(cms);
}

TEST_F(CredentialsTest, ClearErrorsThatNeverShowTheKey) {
  WriteFile(dir_ / "garbage.crt", "not a certificate");
  // Each case spoils one thing, and the message must contain the name of the file at fault or the
  // words for the mismatch.
  struct Case {
    std::string cert, key, expected;
  } cases[] = {
      {dir_ / "missing.crt", dir_ / "clave.key", "missing.crt"},
      {dir_ / "certificado.crt", dir_ / "missing.key", "missing.key"},
      {dir_ / "garbage.crt", dir_ / "clave.key", "garbage.crt"},
      {dir_ / "certificado.crt", dir_ / "other.key", "no corresponde"},
      {dir_ / "certificado.crt", dir_ / "locked.key", "locked.key"},
      // A key given where the certificate belongs is not echoed back.
      {dir_ / "clave.key", dir_ / "clave.key", "no es un certificado"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Credentials::Load(c.cert, c.key, &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // Both keys are searched for, because one case loads other.key.
    ExpectNoKeyText(error, dir_ / "clave.key");
    ExpectNoKeyText(error, dir_ / "other.key");
  }
}

TEST_F(CredentialsTest, OtherFormatsNameTheFormatAndTheConversion) {
  const std::string d = dir_.path() + "/";
  // All of these files hold the fixture's first key or its certificate, so only the format can be
  // the reason for a refusal.
  WriteDerKey(key_, d + "der.key", false);
  WriteDerKey(key_, d + "locked-der.key", true);
  X509* cert = ReadCertificate(d + "certificado.crt");
  WriteDerCertificate(cert, d + "der.crt");
  WritePkcs12(key_, cert, d + "shop.pfx");
  X509_free(cert);
  const std::string crt = d + "certificado.crt", key = d + "clave.key";
  // The command in a message writes to a new file, named by putting "-pem" before the extension:
  // der.key becomes der-pem.key. Which command is named depends on the format and the role: the
  // same shop.pfx is converted with -nocerts when given as the key and with -clcerts -nokeys when
  // given as the certificate.
  struct Case {
    std::string cert, key;
    std::vector<std::string> expected;
  } cases[] = {
      {crt,
       d + "der.key",
       {"La clave privada \"" + d + "der.key\" esta en formato DER (binario)",
        "Conviertala con: openssl pkey -inform DER -in " + d + "der.key -out " + d +
            "der-pem.key y reemplace \"" + d + "der.key\" por " + d + "der-pem.key."}},
      {crt,
       d + "locked.key",
       {"esta cifrada con una frase secreta", "openssl pkey -in " + d + "locked.key -out " + d +
                                                  "locked-pem.key (pide la frase secreta)"}},
      {crt,
       d + "locked-der.key",
       {"esta en formato DER (binario) y cifrada",
        "openssl pkey -inform DER -in " + d + "locked-der.key -out"}},
      {crt,
       d + "shop.pfx",
       {"es un archivo PKCS#12 (.pfx/.p12)",
        "openssl pkcs12 -in " + d + "shop.pfx -nocerts -nodes -out " + d + "shop-pem.pfx"}},
      {crt, crt, {"contiene un certificado, no una clave privada"}},
      {d + "der.crt",
       key,
       {"El certificado \"" + d + "der.crt\" esta en formato DER",
        "openssl x509 -inform DER -in " + d + "der.crt -out " + d + "der-pem.crt"}},
      {d + "shop.pfx",
       key,
       {"El certificado \"" + d + "shop.pfx\" es un archivo PKCS#12",
        "openssl pkcs12 -in " + d + "shop.pfx -clcerts -nokeys -out"}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Credentials::Load(c.cert, c.key, &error));
    for (const std::string& e : c.expected)
      EXPECT_NE(error.find(e), std::string::npos) << e << "\n" << error;
    // One key is enough to search for here, as every key file in the table holds that same key.
    ExpectNoKeyText(error, key);
  }
}

TEST_F(CredentialsTest, TellsWhoseCertificateAndWhenValid) {
  std::string error;
  auto c = Credentials::Load(dir_ / "certificado.crt", dir_ / "clave.key", &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->Info().file, dir_ / "certificado.crt");
  EXPECT_EQ(c->Info().cuit, "20111111112");
  std::time_t now = std::time(nullptr);
  // The certificate was made in SetUp, moments ago; five seconds allow for a slow run.
  EXPECT_LE(std::abs(static_cast<long>(c->Info().not_before - now)), 5);
  // The difference of the two dates does not depend on the clock, so it is compared exactly: one
  // hour.
  EXPECT_EQ(c->Info().not_after - c->Info().not_before, 3600);
}

}  // namespace
}  // namespace qorbix
