#include "key_pair/key_pair.h"

#include "key_pair/crypto_api_linux.h"
#include "platform/exception.h"
#include "key_pair/layer.h"

namespace vandrel::key_pair {

namespace {

struct BioFree {
  void operator()(BIO* b) const { Crypto().BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// A memory BIO over `text`, read-only.
Bio Reading(const std::string& text) {
  return Bio(Crypto().BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

Bio Writing() {
  const CryptoApi& c = Crypto();
  return Bio(c.BIO_new(c.BIO_s_mem()));
}

// What a memory BIO holds (BIO_get_mem_data). Its buffer is wiped when the
// BIO is freed.
std::string Written(BIO* b) {
  char* data = nullptr;
  long n = Crypto().BIO_ctrl(b, BIO_CTRL_INFO, 0, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// An encrypted key is never asked a passphrase for: vandrel runs without
// anyone at the console.
int NoPassphrase(char*, int, int, void*) { return -1; }

bool AddName(X509_NAME* name, int nid, int type, const std::string& value) {
  return Crypto().X509_NAME_add_entry_by_NID(name, nid, type,
                                             reinterpret_cast<const unsigned char*>(value.data()),
                                             static_cast<int>(value.size()), -1, 0) == 1;
}

}  // namespace

struct KeyPair::Keys {
  EVP_PKEY* key;
  ~Keys() { Crypto().EVP_PKEY_free(key); }
};

KeyPair::KeyPair(std::unique_ptr<Keys> keys) : keys_(std::move(keys)) {}
KeyPair::~KeyPair() = default;

std::unique_ptr<KeyPair> KeyPair::Generate(int bits) {
  const CryptoApi& c = Crypto();
  EVP_PKEY* key = c.EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
  c.ERR_clear_error();
  if (key == nullptr) throw Exception("No se pudo generar la clave privada RSA");
  return std::unique_ptr<KeyPair>(new KeyPair(std::unique_ptr<Keys>(new Keys{key})));
}

std::unique_ptr<KeyPair> KeyPair::FromPem(const std::string& pem) {
  const CryptoApi& c = Crypto();
  Bio in = Reading(pem);
  EVP_PKEY* key =
      in ? c.PEM_read_bio_PrivateKey(in.get(), nullptr, NoPassphrase, nullptr) : nullptr;
  c.ERR_clear_error();
  if (key == nullptr) return nullptr;
  std::unique_ptr<Keys> keys(new Keys{key});
  if (c.EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return nullptr;
  return std::unique_ptr<KeyPair>(new KeyPair(std::move(keys)));
}

std::string KeyPair::PrivateKeyPem() const {
  const CryptoApi& c = Crypto();
  Bio out = Writing();
  if (!out || c.PEM_write_bio_PrivateKey_traditional(out.get(), keys_->key, nullptr, nullptr, 0,
                                                     nullptr, nullptr) != 1) {
    c.ERR_clear_error();
    throw Exception("No se pudo escribir la clave privada");
  }
  return Written(out.get());
}

std::string KeyPair::RequestPem(const RequestSubject& s) const {
  const CryptoApi& c = Crypto();
  std::unique_ptr<X509_REQ, void (*)(X509_REQ*)> req(c.X509_REQ_new(), c.X509_REQ_free);
  X509_NAME* name = req ? c.X509_REQ_get_subject_name(req.get()) : nullptr;
  Bio out = Writing();
  bool ok = name != nullptr && out && c.X509_REQ_set_version(req.get(), 0) == 1 &&
            AddName(name, NID_countryName, V_ASN1_PRINTABLESTRING, "AR") &&
            AddName(name, NID_organizationName, V_ASN1_UTF8STRING, s.organization) &&
            AddName(name, NID_commonName, V_ASN1_UTF8STRING, s.common_name) &&
            AddName(name, NID_serialNumber, V_ASN1_PRINTABLESTRING, s.serial_number) &&
            c.X509_REQ_set_pubkey(req.get(), keys_->key) == 1 &&
            c.X509_REQ_sign(req.get(), keys_->key, c.EVP_sha256()) > 0 &&
            c.PEM_write_bio_X509_REQ(out.get(), req.get()) == 1;
  c.ERR_clear_error();
  if (!ok) throw Exception("No se pudo firmar el pedido de certificado");
  return Written(out.get());
}

CertificateMatch KeyPair::MatchCertificate(const std::string& certificate_pem) const {
  const CryptoApi& c = Crypto();
  Bio in = Reading(certificate_pem);
  X509* cert = in ? c.PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr;
  c.ERR_clear_error();
  if (cert == nullptr) return CertificateMatch::kUnreadable;
  const EVP_PKEY* public_key = c.X509_get0_pubkey(cert);
  const bool same = public_key != nullptr && c.EVP_PKEY_eq(public_key, keys_->key) == 1;
  c.X509_free(cert);
  c.ERR_clear_error();
  return same ? CertificateMatch::kMatches : CertificateMatch::kOtherKey;
}

// Volatile stores, which the compiler may not drop as dead.
void WipeSecret(std::string* text) {
  volatile char* p = text->empty() ? nullptr : &(*text)[0];
  for (size_t i = 0; i < text->size(); ++i) p[i] = 0;
  text->clear();
}

}  // namespace vandrel::key_pair
