/*
 * Loads a PEM certificate and its private key through OpenSSL, checks that they belong together,
 * and signs content with them. Load reads the certificate first, then the key, and hands both to a
 * Keys object that lives as long as the Credentials. Fingerprint and Sign work from that object
 * and leave it as it is. When loading fails, the caller gets null and a Spanish message.
 */
#include "qorbix/credentials/credentials.h"

#include <cerrno>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "qorbix/file_format.h"

namespace qorbix {
namespace {

// Never prompts: an encrypted key must fail, not wait on a terminal that a
// calling application does not have.
int NoPassword(char*, int, int, void*) { return -1; }

// High half of the byte first: 0x4f gives "4f", so a SHA-256 of 32 bytes gives 64 characters.
std::string Hex(const unsigned char* bytes, unsigned int n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string Base64(const unsigned char* data, int n) {
  // Each 3 bytes, or part of them, make 4 characters, and EVP_EncodeBlock adds a closing zero. For
  // n = 4 that is 4 * 2 + 1 = 9; the resize to the returned 8 drops the zero.
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, n);
  out.resize(written < 0 ? 0 : written);
  return out;
}

// Opening the file ourselves tells "missing" from "unreadable".
BIO* OpenFile(const std::string& path, const char* what, std::string* error) {
  BIO* bio = BIO_new_file(path.c_str(), "r");
  if (bio == nullptr) {
    // Saved at once, before building the message can change errno.
    int e = errno;
    *error = std::string("No se puede leer ") + what + " \"" + path + "\": " + std::strerror(e);
  }
  return bio;
}

// Seconds since the epoch of a certificate time; 0 when it cannot be read.
std::time_t EpochOf(const ASN1_TIME* t) {
  std::tm tm = {};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  // The certificate's time is in UTC; mktime would read it as local time.
  return timegm(&tm);
}

// AFIP's certificates carry the owner's CUIT as "serialNumber=CUIT n".
std::string CuitOf(X509* cert) {
  X509_NAME* name = X509_get_subject_name(cert);
  // The search starts after index -1, so the first serialNumber entry is the one used.
  int at = X509_NAME_get_index_by_NID(name, NID_serialNumber, -1);
  if (at < 0) return "";
  ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
  std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                   static_cast<size_t>(ASN1_STRING_length(value)));
  const std::string prefix = "CUIT ";
  // "CUIT 123" gives "123"; a value without the prefix is returned whole.
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  return text;
}

CertificateInfo InfoOf(X509* cert, const std::string& cert_path) {
  CertificateInfo info;
  info.file = cert_path;
  info.cuit = CuitOf(cert);
  info.not_before = EpochOf(X509_get0_notBefore(cert));
  info.not_after = EpochOf(X509_get0_notAfter(cert));
  return info;
}

}  // namespace

// Owns both pointers and frees them together, so nothing else may free them once they are here.
struct Credentials::Keys {
  X509* cert;
  EVP_PKEY* key;
  ~Keys() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

Credentials::Credentials(std::unique_ptr<Keys> keys, const CertificateInfo& info)
    : keys_(std::move(keys)), info_(info) {}

// Defined here because unique_ptr needs the complete Keys to delete it, and the header only
// declares it.
Credentials::~Credentials() = default;

std::unique_ptr<Credentials> Credentials::Load(const std::string& cert_path,
                                               const std::string& key_path, std::string* error) {
  BIO* bio = OpenFile(cert_path, "el certificado", error);
  if (bio == nullptr) return nullptr;
  X509* cert = PEM_read_bio_X509(bio, nullptr, NoPassword, nullptr);
  BIO_free(bio);
  if (cert == nullptr) {
    // OpenSSL keeps errors in a queue per thread; entries left there could be taken for the
    // failure of a later call.
    ERR_clear_error();
    *error = UnreadableCertificateReason(cert_path);
    return nullptr;
  }
  bio = OpenFile(key_path, "la clave privada", error);
  if (bio == nullptr) {
    X509_free(cert);
    return nullptr;
  }
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, NoPassword, nullptr);
  BIO_free(bio);
  ERR_clear_error();
  if (key == nullptr) {
    X509_free(cert);
    *error = UnreadableKeyReason(key_path);
    return nullptr;
  }
  if (X509_check_private_key(cert, key) != 1) {
    ERR_clear_error();
    X509_free(cert);
    EVP_PKEY_free(key);
    *error =
        "La clave privada \"" + key_path + "\" no corresponde al certificado \"" + cert_path + "\"";
    return nullptr;
  }
  const CertificateInfo info = InfoOf(cert, cert_path);
  // Keys takes over cert and key here, so the frees of the failure paths above end. The
  // constructor is private, which rules out make_unique.
  return std::unique_ptr<Credentials>(
      new Credentials(std::unique_ptr<Keys>(new Keys{cert, key}), info));
}

std::string Credentials::Fingerprint() const {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  X509_digest(keys_->cert, EVP_sha256(), md, &n);
  return Hex(md, n);
}

std::string Credentials::Sign(const std::string& content) const {
  BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  // CMS_BINARY keeps the content byte for byte, where the default would turn its line ends into
  // CRLF. Without CMS_DETACHED the content goes inside the result.
  CMS_ContentInfo* cms =
      CMS_sign(keys_->cert, keys_->key, nullptr, in, CMS_BINARY | CMS_NOSMIMECAP);
  BIO_free(in);
  std::string out;
  if (cms != nullptr) {
    // A null `der` makes i2d_CMS_ContentInfo allocate the buffer, which OPENSSL_free releases.
    unsigned char* der = nullptr;
    int n = i2d_CMS_ContentInfo(cms, &der);
    if (n > 0) out = Base64(der, n);
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
  }
  ERR_clear_error();
  return out;
}

std::string Sha256Hex(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
  return Hex(md, n);
}

uint32_t RandomUint32() {
  uint32_t value = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
    value = static_cast<uint32_t>(std::time(nullptr));
  return value;
}

}  // namespace qorbix
