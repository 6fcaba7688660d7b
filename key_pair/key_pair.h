// The issuer's RSA key pair: made here or read from its file, the
// certificate request AFIP signs, and whether a certificate belongs to the
// key. OpenSSL on Linux, CryptoAPI on Windows. The private key goes from
// its file or its making into the crypto library and the key file only;
// it is never put into a message.
#ifndef VANDREL_KEY_PAIR_KEY_PAIR_H_
#define VANDREL_KEY_PAIR_KEY_PAIR_H_

#include <memory>
#include <string>
#include "key_pair/layer.h"

namespace vandrel::key_pair {

// The subject AFIP asks for, in this order: C=AR, O=organization,
// CN=common_name, serialNumber=serial_number ("CUIT n"). The texts are
// UTF-8; O and CN are written as UTF8String, C and serialNumber as
// PrintableString.
struct RequestSubject {
  std::string organization;
  std::string common_name;
  std::string serial_number;
};

enum class CertificateMatch {
  kMatches,     // the certificate's public key is this key's
  kOtherKey,    // a certificate of another key
  kUnreadable,  // no PEM certificate in the text
};

class KeyPair {
 public:
  ~KeyPair();

  // A new RSA key of `bits` from the system's random source. Raises
  // Exception when the crypto library cannot make one.
  static std::unique_ptr<KeyPair> Generate(int bits);

  // The RSA key of a key file's text: PEM, PKCS#1 or unencrypted PKCS#8,
  // what the component reads. Null when the text holds none of these.
  static std::unique_ptr<KeyPair> FromPem(const std::string& pem);

  // The private key as PEM PKCS#1 ("RSA PRIVATE KEY").
  std::string PrivateKeyPem() const;

  // A PEM PKCS#10 request for `subject`, signed with SHA-256.
  std::string RequestPem(const RequestSubject& subject) const;

  CertificateMatch MatchCertificate(const std::string& certificate_pem) const;

 private:
  struct Keys;  // the crypto library's key
  explicit KeyPair(std::unique_ptr<Keys> keys);
  std::unique_ptr<Keys> keys_;
};

// Overwrites a text that held a private key, then empties it.
void WipeSecret(std::string* text);

}  // namespace vandrel::key_pair

#endif  // VANDREL_KEY_PAIR_KEY_PAIR_H_
