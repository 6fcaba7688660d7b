#include "qorbix/credentials/der_format.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace qorbix {
namespace {

// Tries `d2i` on the whole buffer; true when it parses as that structure.
template <class T>
bool Parses(const std::string& bytes, T* (*d2i)(T**, const unsigned char**, long),
            void (*release)(T*)) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  T* parsed = d2i(nullptr, &p, static_cast<long>(bytes.size()));
  if (parsed == nullptr) return false;
  release(parsed);
  return true;
}

Format Detect(const std::string& bytes) {
  if (Parses(bytes, d2i_PKCS12, PKCS12_free)) return Format::kPkcs12;
  if (Parses(bytes, d2i_X509, X509_free)) return Format::kDerCertificate;
  if (Parses(bytes, d2i_X509_SIG, X509_SIG_free)) return Format::kDerEncryptedKey;
  if (Parses(bytes, d2i_AutoPrivateKey, EVP_PKEY_free)) return Format::kDerKey;
  return Format::kUnknown;
}

}  // namespace

Format DetectDer(const std::string& bytes) {
  Format f = Detect(bytes);
  ERR_clear_error();
  return f;
}

}  // namespace qorbix
