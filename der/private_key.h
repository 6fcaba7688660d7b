// The shapes of private key files, read with the DER walker of der.h: to
// find an RSA key inside PKCS#8 and to tell key files apart, for a crypto
// library that does neither (CryptoAPI under wine cannot decode PKCS#8,
// what `openssl req -nodes` writes).
#ifndef VANDREL_DER_PRIVATE_KEY_H_
#define VANDREL_DER_PRIVATE_KEY_H_

#include <string>

namespace der {

// The RSAPrivateKey (PKCS#1) inside an unencrypted PKCS#8 PrivateKeyInfo.
// False when `der` is not one, or its algorithm is not rsaEncryption.
bool RsaKeyOfPkcs8(const std::string& der, std::string* rsa_key);

// An EncryptedPrivateKeyInfo: SEQUENCE { AlgorithmIdentifier, OCTET STRING }.
bool IsEncryptedPkcs8(const std::string& der);

// A PKCS#1 RSAPrivateKey or an unencrypted PKCS#8 PrivateKeyInfo, of any
// algorithm: SEQUENCE { INTEGER version, ... }.
bool IsPlainPrivateKey(const std::string& der);

}  // namespace der

#endif  // VANDREL_DER_PRIVATE_KEY_H_
