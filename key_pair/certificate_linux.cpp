/*
 * Turns PEM text into a CUIT and two validity times through the function table that Crypto()
 * returns. ReadCertificate owns the parsed X509; SerialNumber and Seconds only read from it.
 */
#include "key_pair/certificate.h"

#include <memory>

#include "key_pair/crypto_api_linux.h"
#include "key_pair/layer.h"

namespace vandrel::key_pair {

namespace {

struct Free {
  void operator()(X509* x) const { Crypto().X509_free(x); }
  void operator()(BIO* b) const { Crypto().BIO_free(b); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// A certificate has no pass phrase; nothing is ever asked on the console.
int NoPassphrase(char*, int, int, void*) { return -1; }

// A missing or unconvertible time gives 0. The broken-down time is in UTC, hence timegm: mktime
// would shift it by the local zone.
std::time_t Seconds(const ASN1_TIME* t) {
  std::tm tm = {};
  if (t == nullptr || Crypto().ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  return timegm(&tm);
}

// The subject's serialNumber, "CUIT 20111111112" in AFIP's certificates.
std::string SerialNumber(X509* cert) {
  const CryptoApi& c = Crypto();
  X509_NAME* subject = c.X509_get_subject_name(cert);
  int at = c.X509_NAME_get_index_by_NID(subject, NID_serialNumber, -1);
  if (at < 0) return "";
  unsigned char* text = nullptr;
  int n =
      c.ASN1_STRING_to_UTF8(&text, c.X509_NAME_ENTRY_get_data(c.X509_NAME_get_entry(subject, at)));
  if (n < 0) return "";
  std::string value(reinterpret_cast<char*>(text), static_cast<size_t>(n));
  // ASN1_STRING_to_UTF8 allocated this buffer, so it is released here once copied.
  c.CRYPTO_free(text, __FILE__, __LINE__);
  return value;
}

}  // namespace

bool ReadCertificate(const std::string& pem, CertificateFacts* facts) {
  const CryptoApi& c = Crypto();
  Owned<BIO> in(c.BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Owned<X509> cert(in ? c.PEM_read_bio_X509(in.get(), nullptr, NoPassphrase, nullptr) : nullptr);
  // A failed parse leaves entries in the thread's OpenSSL error queue, where a later call could
  // mistake them for its own.
  c.ERR_clear_error();
  if (!cert) return false;
  const std::string serial = SerialNumber(cert.get());
  // "CUIT 20111111112" gives "20111111112"; without that exact prefix the field is empty.
  facts->cuit = serial.rfind("CUIT ", 0) == 0 ? serial.substr(5) : "";
  facts->not_before = Seconds(c.X509_get0_notBefore(cert.get()));
  facts->not_after = Seconds(c.X509_get0_notAfter(cert.get()));
  return true;
}

}  // namespace vandrel::key_pair
