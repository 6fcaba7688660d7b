// Checks a base64 CMS SignedData as WSAA does: the signature, the signer's
// certificate chain up to the trusted CA, and who the signer is.
#ifndef VANDREL_SANDBOX_CMS_CHECK_H_
#define VANDREL_SANDBOX_CMS_CHECK_H_

#include <openssl/x509.h>

#include <string>

namespace sbx {

struct SignedContent {
  enum class Status { kOk, kBad, kUntrusted, kExpired };
  Status status = Status::kBad;
  std::string reason;   // why, when not kOk
  std::string content;  // the signed bytes (the TRA)
  std::string cuit;     // from the signer's subject "serialNumber=CUIT n"
  std::string cert_id;  // SHA-256 of the signer's certificate, hex
  std::string subject;  // the signer's subject, RFC 2253
};

// Loads the CA certificates of `file` into a new store.
X509_STORE* load_trust(const std::string& file, std::string* error);

SignedContent check_cms(const std::string& base64, X509_STORE* trust);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_CMS_CHECK_H_
