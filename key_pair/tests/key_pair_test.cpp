#include "key_pair/key_pair.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "key_pair/tests/openssl_reading.h"

using namespace vandrel::key_pair;

namespace {

const RequestSubject kSubject = {"Raz\xc3\xb3n social S.R.L.", "caja 1", "CUIT 20111111112"};
const char kEntries[] =
    "C:PRINTABLESTRING:AR, O:UTF8STRING:Raz\xc3\xb3n social S.R.L., CN:UTF8STRING:caja 1, "
    "serialNumber:PRINTABLESTRING:CUIT 20111111112";

// A self-signed certificate of `key`, as PEM.
std::string CertificateOf(EVP_PKEY* key) {
  std::unique_ptr<X509, void (*)(X509*)> cert(X509_new(), X509_free);
  X509_set_version(cert.get(), 2);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  X509_sign(cert.get(), key, EVP_sha256());
  std::unique_ptr<BIO, int (*)(BIO*)> out(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(out.get(), cert.get());
  char* data = nullptr;
  long n = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

class KeyPairTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { key_ = KeyPair::Generate(2048).release(); }
  static void TearDownTestSuite() { delete key_; }
  static KeyPair* key_;
};
KeyPair* KeyPairTest::key_ = nullptr;

TEST_F(KeyPairTest, WritesPkcs1AndSignsTheRequestWithIt) {
  const std::string pem = key_->PrivateKeyPem();
  EXPECT_EQ(pem.rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u);
  Pkey key = PrivateKeyOfPem(pem);
  ASSERT_TRUE(key);
  EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);

  Req req = RequestOfPem(key_->RequestPem(kSubject));
  EXPECT_EQ(RequestProblem(req.get(), key.get()), "");
  EXPECT_EQ(SubjectEntries(req.get()), kEntries);
}

TEST_F(KeyPairTest, ReadsTheKeyFilesTheComponentReads) {
  Pkey other = NewRsaKey(1024);
  const std::string pkcs8 = Pkcs8Pem(other.get(), false);
  auto read = KeyPair::FromPem(pkcs8);
  ASSERT_TRUE(read);
  EXPECT_EQ(RequestProblem(RequestOfPem(read->RequestPem(kSubject)).get(), other.get()), "");
  EXPECT_TRUE(KeyPair::FromPem(key_->PrivateKeyPem()));

  // Never a passphrase asked for, never a key that is not RSA.
  Pkey ec(EVP_EC_gen("P-256"));
  for (const std::string& text :
       {Pkcs8Pem(other.get(), true), Pkcs8Pem(ec.get(), false), std::string("garbage"),
        std::string(), pkcs8.substr(0, pkcs8.size() / 2)})
    EXPECT_FALSE(KeyPair::FromPem(text)) << text;
}

TEST_F(KeyPairTest, TellsWhetherACertificateIsTheKeys) {
  Pkey mine = PrivateKeyOfPem(key_->PrivateKeyPem());
  Pkey other = NewRsaKey(1024);
  EXPECT_EQ(key_->MatchCertificate(CertificateOf(mine.get())), CertificateMatch::kMatches);
  EXPECT_EQ(key_->MatchCertificate(CertificateOf(other.get())), CertificateMatch::kOtherKey);
  EXPECT_EQ(
      key_->MatchCertificate("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"),
      CertificateMatch::kUnreadable);
  EXPECT_EQ(key_->MatchCertificate(key_->PrivateKeyPem()), CertificateMatch::kUnreadable);
}

TEST(WipeSecret, LeavesNothing) {
  std::string text = "-----BEGIN RSA PRIVATE KEY-----";
  WipeSecret(&text);
  EXPECT_TRUE(text.empty());
}

}  // namespace
