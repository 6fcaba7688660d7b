/*
 * Reads the certificate's CUIT and validity dates, and tells whether a private key belongs to it,
 * with OpenSSL. Both functions parse PEM text through a memory BIO and hold each OpenSSL object in
 * an Owned pointer, so early returns free it. They empty OpenSSL's error queue after parsing, so
 * that a refused text leaves no stale error for later calls on the thread.
 */
#include "commands/diagnosis/certificate_facts.h"

#include <ctime>
#include <memory>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// One deleter with an overload per type; a new OpenSSL type needs its own overload before Owned
// can hold it.
struct Free {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(BIO* b) const { BIO_free(b); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// A key file with a pass phrase is refused rather than asked for one on
// the console: vandrel runs unattended.
int NoPassPhrase(char*, int, int, void*) { return 0; }

// The BIO reads the string's own bytes without copying them, so the text must outlive it.
Owned<BIO> Memory(const std::string& text) {
  return Owned<BIO>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

Owned<X509> Certificate(const std::string& pem) {
  Owned<BIO> in = Memory(pem);
  Owned<X509> cert(in ? PEM_read_bio_X509(in.get(), nullptr, NoPassPhrase, nullptr) : nullptr);
  ERR_clear_error();
  return cert;
}

std::time_t Seconds(const ASN1_TIME* t) {
  std::tm tm = {};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  // ASN1_TIME_to_tm gives UTC, hence timegm; mktime would shift the dates by the local zone.
  return timegm(&tm);
}

// The subject's serialNumber, "CUIT 20111111112" in AFIP's certificates.
std::string SerialNumber(X509* cert) {
  X509_NAME* subject = X509_get_subject_name(cert);
  int at = X509_NAME_get_index_by_NID(subject, NID_serialNumber, -1);
  if (at < 0) return "";
  unsigned char* text = nullptr;
  // OpenSSL allocates the UTF-8 copy, which is freed below once it is in the string; a negative
  // length means there is none.
  int n = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
  if (n < 0) return "";
  std::string value(reinterpret_cast<char*>(text), static_cast<size_t>(n));
  OPENSSL_free(text);
  return value;
}

}  // namespace

bool ReadCertificate(const std::string& pem, CertificateFacts* facts) {
  Owned<X509> cert = Certificate(pem);
  if (!cert) return false;
  const std::string serial = SerialNumber(cert.get());
  // rfind from position 0 tests only the prefix: "CUIT 20111111112" gives "20111111112", and any
  // other form gives "".
  facts->cuit = serial.rfind("CUIT ", 0) == 0 ? serial.substr(5) : "";
  facts->not_before = Seconds(X509_get0_notBefore(cert.get()));
  facts->not_after = Seconds(X509_get0_notAfter(cert.get()));
  return true;
}

KeyFit KeyFitsCertificate(const std::string& key_pem, const std::string& certificate_pem) {
  Owned<X509> cert = Certificate(certificate_pem);
  Owned<BIO> in = Memory(key_pem);
  Owned<EVP_PKEY> key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, NoPassPhrase, nullptr)
                         : nullptr);
  ERR_clear_error();
  // Keys of other kinds, such as EC, parse correctly but are reported as kNotAKey too.
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return KeyFit::kNotAKey;
  // Compares the public parts. An unreadable certificate also ends as kOtherKey, so callers run
  // ReadCertificate first.
  const bool fits = cert && X509_check_private_key(cert.get(), key.get()) == 1;
  ERR_clear_error();
  return fits ? KeyFit::kFits : KeyFit::kOtherKey;
}
