// A certificate request and an RSA key as DER structures, for a crypto
// library that makes keys and signs but encodes neither (CryptoAPI under
// wine). Numbers are big-endian magnitudes.
#ifndef VANDREL_KEY_PAIR_PKIX_H_
#define VANDREL_KEY_PAIR_PKIX_H_

#include <string>

#include "key_pair/key_pair.h"
#include "key_pair/layer.h"

namespace vandrel::key_pair {

struct RsaKeyParts {
  std::string modulus, public_exponent, private_exponent;
  std::string prime1, prime2, exponent1, exponent2, coefficient;
};

// RSAPrivateKey (PKCS#1), version 0.
std::string RsaPrivateKeyDer(const RsaKeyParts& key);

// SubjectPublicKeyInfo of an RSA key.
std::string RsaPublicKeyInfoDer(const std::string& modulus, const std::string& exponent);

// CertificationRequestInfo (PKCS#10): version 0, the subject, the key,
// no attributes.
std::string RequestInfoDer(const RequestSubject& subject, const std::string& public_key_info);

// CertificationRequest: `info` and its sha256WithRSAEncryption signature.
std::string SignedRequestDer(const std::string& info, const std::string& signature);

}  // namespace vandrel::key_pair

#endif  // VANDREL_KEY_PAIR_PKIX_H_
