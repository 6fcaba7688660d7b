// What an issuer's certificate says of its owner and its validity, read
// with the same crypto library as the key pair (key_pair.h): OpenSSL,
// loaded when first needed, on Linux; CryptoAPI on Windows.
#ifndef VANDREL_KEY_PAIR_CERTIFICATE_H_
#define VANDREL_KEY_PAIR_CERTIFICATE_H_

#include <ctime>
#include <string>
#include "key_pair/layer.h"

namespace vandrel::key_pair {

struct CertificateFacts {
  std::string cuit;  // from the subject's serialNumber "CUIT n"; "" if none
  std::time_t not_before = 0;
  std::time_t not_after = 0;
};

// False when `pem` holds no PEM certificate. Raises Exception when the
// crypto library cannot be loaded.
bool ReadCertificate(const std::string& pem, CertificateFacts* facts);

}  // namespace vandrel::key_pair

#endif  // VANDREL_KEY_PAIR_CERTIFICATE_H_
