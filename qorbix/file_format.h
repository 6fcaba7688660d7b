// Why a certificate or key file could not be read as PEM, told so that a
// shop can fix it: the format it is in and the openssl command that turns
// it into what the component reads. Files from other tools often come as
// PKCS#12 (.pfx/.p12), DER or with a password.
#ifndef QORBIX_FILE_FORMAT_H_
#define QORBIX_FILE_FORMAT_H_

#include <string>

namespace qorbix {

// The text for a key file that is not an unencrypted PEM private key.
std::string UnreadableKeyReason(const std::string& path);

// The text for a certificate file that is not a PEM X.509 certificate.
std::string UnreadableCertificateReason(const std::string& path);

}  // namespace qorbix

#endif  // QORBIX_FILE_FORMAT_H_
