#include "qorbix/credentials.h"

#include <sstream>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/cms.h>

#include "qorbix/tests/test_pki.h"
#include "tests/support/process.h"

namespace qorbix {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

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
  auto c = Credentials::Load(dir_ / "certificado.crt", dir_ / "clave.key",
                             &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->Fingerprint().size(), 64u);

  const std::string tra = "<loginTicketRequest version=\"1.0\"/>\r\n";
  std::string b64 = c->Sign(tra);
  ASSERT_FALSE(b64.empty());
  EXPECT_EQ(b64.find('\n'), std::string::npos);

  // Decode and verify with nothing but the CMS itself: the certificate
  // must travel inside, and the content must be attached byte for byte.
  BIO* b64bio = BIO_push(BIO_new(BIO_f_base64()),
                         BIO_new_mem_buf(b64.data(), static_cast<int>(b64.size())));
  BIO_set_flags(b64bio, BIO_FLAGS_BASE64_NO_NL);
  CMS_ContentInfo* cms = d2i_CMS_bio(b64bio, nullptr);
  BIO_free_all(b64bio);
  ASSERT_NE(cms, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_EQ(CMS_verify(cms, nullptr, nullptr, nullptr, out,
                       CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY),
            1);
  char* data = nullptr;
  long n = BIO_get_mem_data(out, &data);
  EXPECT_EQ(std::string(data, n), tra);
  BIO_free(out);
  CMS_ContentInfo_free(cms);
}

TEST_F(CredentialsTest, ClearErrorsThatNeverShowTheKey) {
  WriteFile(dir_ / "garbage.crt", "not a certificate");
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
    ExpectNoKeyText(error, dir_ / "clave.key");
    ExpectNoKeyText(error, dir_ / "other.key");
  }
}

}  // namespace
}  // namespace qorbix
