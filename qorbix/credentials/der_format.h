// What a binary (DER) certificate or key file holds, so the message for a
// file that is not PEM can say what it is and how to convert it.
#ifndef QORBIX_CREDENTIALS_DER_FORMAT_H_
#define QORBIX_CREDENTIALS_DER_FORMAT_H_

#include <string>

namespace qorbix {

enum class Format {
  kUnknown,
  kPemKey,
  kPemEncryptedKey,
  kPemCertificate,
  kPkcs12,
  kDerKey,
  kDerEncryptedKey,
  kDerCertificate,
};

// One of the kDer* formats or kPkcs12, kUnknown for anything else.
Format DetectDer(const std::string& bytes);

}  // namespace qorbix

#endif  // QORBIX_CREDENTIALS_DER_FORMAT_H_
