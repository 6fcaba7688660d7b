// The DER the Windows build writes its keys and requests with, read back
// by OpenSSL.
#include "key_pair/pkix.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "der/der.h"
#include "der/private_key.h"
#include "key_pair/tests/openssl_reading.h"

using namespace vandrel::key_pair;

namespace {

std::string Param(EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(key, name, &bn);
  std::string out(static_cast<size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(&out[0]));
  BN_free(bn);
  return out;
}

std::string Sign(EVP_PKEY* key, const std::string& data) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t n = 0;
  EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  EVP_DigestSign(ctx.get(), nullptr, &n, bytes, data.size());
  std::string sig(n, '\0');
  EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&sig[0]), &n, bytes, data.size());
  sig.resize(n);
  return sig;
}

Pkey KeyOfDer(int type, const std::string& der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  return Pkey(d2i_PrivateKey(type, nullptr, &p, static_cast<long>(der.size())));
}

std::string Pkcs8Der(EVP_PKEY* key) {
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, void (*)(PKCS8_PRIV_KEY_INFO*)> info(
      EVP_PKEY2PKCS8(key), PKCS8_PRIV_KEY_INFO_free);
  unsigned char* der = nullptr;
  int n = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

class PkixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { key_ = NewRsaKey(2048).release(); }
  static void TearDownTestSuite() { EVP_PKEY_free(key_); }
  static EVP_PKEY* key_;

  std::string N() const { return Param(key_, OSSL_PKEY_PARAM_RSA_N); }
  std::string E() const { return Param(key_, OSSL_PKEY_PARAM_RSA_E); }
};
EVP_PKEY* PkixTest::key_ = nullptr;

TEST(Der, LengthsAndIntegers) {
  EXPECT_EQ(der::Element(der::kNull, ""), std::string("\x05\x00", 2));
  EXPECT_EQ(der::Element(der::kOctetString, std::string(127, 'x')).substr(0, 2), "\x04\x7f");
  EXPECT_EQ(der::Element(der::kOctetString, std::string(128, 'x')).substr(0, 3), "\x04\x81\x80");
  EXPECT_EQ(der::Element(der::kOctetString, std::string(256, 'x')).substr(0, 4),
            std::string("\x04\x82\x01\x00", 4));
  EXPECT_EQ(der::UnsignedInteger(""), std::string("\x02\x01\x00", 3));
  EXPECT_EQ(der::UnsignedInteger(std::string("\x00\x00", 2)), std::string("\x02\x01\x00", 3));
  EXPECT_EQ(der::UnsignedInteger("\x7f"), "\x02\x01\x7f");
  EXPECT_EQ(der::UnsignedInteger(std::string("\x00\x80\x01", 3)),
            std::string("\x02\x03\x00\x80\x01", 5));
}

TEST_F(PkixTest, PrivateKeyIsTheKey) {
  RsaKeyParts k;
  k.modulus = N();
  k.public_exponent = E();
  k.private_exponent = Param(key_, OSSL_PKEY_PARAM_RSA_D);
  k.prime1 = Param(key_, OSSL_PKEY_PARAM_RSA_FACTOR1);
  k.prime2 = Param(key_, OSSL_PKEY_PARAM_RSA_FACTOR2);
  k.exponent1 = Param(key_, OSSL_PKEY_PARAM_RSA_EXPONENT1);
  k.exponent2 = Param(key_, OSSL_PKEY_PARAM_RSA_EXPONENT2);
  k.coefficient = Param(key_, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
  Pkey read = KeyOfDer(EVP_PKEY_RSA, RsaPrivateKeyDer(k));
  ASSERT_TRUE(read);
  EXPECT_EQ(EVP_PKEY_eq(read.get(), key_), 1);
  std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new(read.get(), nullptr),
                                                             EVP_PKEY_CTX_free);
  EXPECT_EQ(EVP_PKEY_check(ctx.get()), 1);  // every private part consistent
}

TEST_F(PkixTest, SignedRequestVerifies) {
  const std::string info = RequestInfoDer({"Raz\xc3\xb3n social", "vandrel", "CUIT 20111111112"},
                                          RsaPublicKeyInfoDer(N(), E()));
  Req req = RequestOfDer(SignedRequestDer(info, Sign(key_, info)));
  EXPECT_EQ(RequestProblem(req.get(), key_), "");
  EXPECT_EQ(SubjectEntries(req.get()),
            "C:PRINTABLESTRING:AR, O:UTF8STRING:Raz\xc3\xb3n social, CN:UTF8STRING:vandrel, "
            "serialNumber:PRINTABLESTRING:CUIT 20111111112");
  // An empty attribute set is there, as PKCS#10 requires.
  EXPECT_EQ(info.substr(info.size() - 2), std::string("\xa0\x00", 2));
}

TEST_F(PkixTest, FindsTheRsaKeyInPkcs8) {
  std::string rsa;
  ASSERT_TRUE(der::RsaKeyOfPkcs8(Pkcs8Der(key_), &rsa));
  Pkey read = KeyOfDer(EVP_PKEY_RSA, rsa);
  ASSERT_TRUE(read);
  EXPECT_EQ(EVP_PKEY_eq(read.get(), key_), 1);

  Pkey ec(EVP_EC_gen("P-256"));
  const std::string whole = Pkcs8Der(key_);
  for (const std::string& bad : {Pkcs8Der(ec.get()), whole.substr(0, whole.size() - 1), whole + "x",
                                 std::string("\x30\x84\xff\xff\xff\xff", 6), std::string()})
    EXPECT_FALSE(der::RsaKeyOfPkcs8(bad, &rsa)) << bad.size();
}

}  // namespace
