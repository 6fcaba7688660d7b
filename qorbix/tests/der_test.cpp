/*
 * Checks the component's own DER reading of private keys against what OpenSSL writes. A new RSA
 * key is encoded as PKCS#1, plain PKCS#8 and encrypted PKCS#8, and an elliptic curve key as
 * PKCS#8; each form must be told apart, and only the RSA key unwrapped.
 */
#include "der/private_key.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "qorbix/tests/test_pki.h"

namespace qorbix {
namespace {

using der::IsEncryptedPkcs8;
using der::IsPlainPrivateKey;
using der::RsaKeyOfPkcs8;

// The DER OpenSSL's i2d_* function writes for `object`.
template <class T>
std::string Der(int (*i2d)(T*, unsigned char**), T* object) {
  // Starting from null makes OpenSSL allocate the buffer, which is then freed here. A failed
  // encoding gives n of 0 or less and an empty string.
  unsigned char* bytes = nullptr;
  const int n = i2d(object, &bytes);
  std::string out(n > 0 ? reinterpret_cast<char*>(bytes) : "", n > 0 ? n : 0);
  OPENSSL_free(bytes);
  return out;
}

// The key is only read; the intermediate structure belongs to this function.
std::string Pkcs8Of(EVP_PKEY* key) {
  PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
  std::string out = Der<const PKCS8_PRIV_KEY_INFO>(i2d_PKCS8_PRIV_KEY_INFO, info);
  PKCS8_PRIV_KEY_INFO_free(info);
  return out;
}

// The RSA key inside PKCS#8 comes out as the PKCS#1 OpenSSL writes; any
// other algorithm, truncation or stray byte is refused.
TEST(Der, UnwrapsRsaKeysOfPkcs8Only) {
  EVP_PKEY* rsa = NewKey();
  const std::string pkcs1 = Der<const EVP_PKEY>(i2d_PrivateKey, rsa);
  const std::string pkcs8 = Pkcs8Of(rsa);
  std::string got;
  ASSERT_TRUE(RsaKeyOfPkcs8(pkcs8, &got));
  EXPECT_EQ(got, pkcs1);
  EXPECT_TRUE(IsPlainPrivateKey(pkcs1));
  EXPECT_TRUE(IsPlainPrivateKey(pkcs8));
  EXPECT_FALSE(IsEncryptedPkcs8(pkcs8));

  EVP_PKEY* ec = EVP_EC_gen("P-256");
  // Still a plain private key, as the next check shows, but not one to unwrap as RSA.
  EXPECT_FALSE(RsaKeyOfPkcs8(Pkcs8Of(ec), &got));
  EXPECT_TRUE(IsPlainPrivateKey(Pkcs8Of(ec)));
  // Bare PKCS#1 is refused too, as it has no PKCS#8 wrapping to remove. The others include the
  // good encoding one byte short and one byte too long.
  for (const std::string& bad : {pkcs1, pkcs8.substr(0, pkcs8.size() - 1), pkcs8 + '\0',
                                 std::string(), std::string("\x30\x84\xff\xff\xff\xff", 6)})
    EXPECT_FALSE(RsaKeyOfPkcs8(bad, &got)) << bad.size();

  PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(rsa);
  // With -1 for the algorithm, OpenSSL uses PBES2 with the cipher given; 2 is the passphrase's
  // length and 1000 the iteration count.
  X509_SIG* encrypted = PKCS8_encrypt(-1, EVP_aes_128_cbc(), "pw", 2, nullptr, 0, 1000, info);
  PKCS8_PRIV_KEY_INFO_free(info);
  const std::string sealed = Der<const X509_SIG>(i2d_X509_SIG, encrypted);
  X509_SIG_free(encrypted);
  EXPECT_TRUE(IsEncryptedPkcs8(sealed));
  EXPECT_FALSE(IsPlainPrivateKey(sealed));
  EVP_PKEY_free(ec);
  EVP_PKEY_free(rsa);
}

}  // namespace
}  // namespace qorbix
