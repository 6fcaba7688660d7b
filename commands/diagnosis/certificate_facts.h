// What diag reads of the issuer's certificate and key, on its own, so that
// it can tell what is wrong with them even where the component cannot be
// made or cannot log in: OpenSSL on Linux, CryptoAPI on Windows. The key
// goes from its text into the crypto library only; nothing of it is kept.
#ifndef VANDREL_COMMANDS_DIAGNOSIS_CERTIFICATE_FACTS_H_
#define VANDREL_COMMANDS_DIAGNOSIS_CERTIFICATE_FACTS_H_

#include <ctime>
#include <string>

struct CertificateFacts {
  std::string cuit;  // from the subject's serialNumber "CUIT n"; "" if none
  std::time_t not_before = 0;
  std::time_t not_after = 0;
};

// False when `pem` holds no PEM certificate.
bool ReadCertificate(const std::string& pem, CertificateFacts* facts);

enum class KeyFit {
  kFits,      // the certificate's public key is this key's
  kOtherKey,  // a key, but of another certificate
  kNotAKey,   // no unencrypted PEM RSA key (PKCS#1 or PKCS#8) in the text
};

// Whether the key of `key_pem` belongs to the certificate of
// `certificate_pem`, which must be readable (ReadCertificate).
KeyFit KeyFitsCertificate(const std::string& key_pem, const std::string& certificate_pem);

#endif  // VANDREL_COMMANDS_DIAGNOSIS_CERTIFICATE_FACTS_H_
