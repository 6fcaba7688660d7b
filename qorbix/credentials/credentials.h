// The issuer's certificate and private key, and the CMS signature WSAA
// asks for: OpenSSL on Linux, CryptoAPI on Windows. The key goes from its
// file into the crypto library's memory only; it is never logged, written
// or put into a message.
#ifndef QORBIX_CREDENTIALS_CREDENTIALS_H_
#define QORBIX_CREDENTIALS_CREDENTIALS_H_

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace qorbix {

// What a shop needs to know about its certificate when something is wrong
// with it: which file, whose it is and when it is valid.
struct CertificateInfo {
  std::string file;
  std::string cuit;  // from the subject's "serialNumber=CUIT n"; "" if none
  std::time_t not_before = 0;
  std::time_t not_after = 0;
};

class Credentials {
 public:
  ~Credentials();

  // Loads a PEM certificate and a PEM key that belongs to it. On failure
  // returns null and says what is wrong in `error`, naming files only.
  static std::unique_ptr<Credentials> Load(const std::string& cert_path,
                                           const std::string& key_path, std::string* error);

  // SHA-256 of the certificate (DER), lowercase hex: the ticket cache key.
  std::string Fingerprint() const;

  const CertificateInfo& Info() const { return info_; }

  // CMS SignedData over `content`: content attached, signer certificate
  // included, DER, base64 on one line. "" on failure.
  std::string Sign(const std::string& content) const;

 private:
  struct Keys;  // the crypto library's certificate and key
  Credentials(std::unique_ptr<Keys> keys, const CertificateInfo& info);
  std::unique_ptr<Keys> keys_;
  CertificateInfo info_;
};

// Hex SHA-256 of any text.
std::string Sha256Hex(const std::string& data);

// From the system's cryptographic random source; the login request's
// uniqueId.
uint32_t RandomUint32();

}  // namespace qorbix

#endif  // QORBIX_CREDENTIALS_CREDENTIALS_H_
