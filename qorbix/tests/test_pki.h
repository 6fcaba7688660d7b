// A throwaway self-signed certificate and key written as PEM files, made
// in-process so the pure tests need no outside tool.
#ifndef QORBIX_TESTS_TEST_PKI_H_
#define QORBIX_TESTS_TEST_PKI_H_

#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace qorbix {

inline EVP_PKEY* NewKey() { return EVP_RSA_gen(2048); }

// Writes `key` to key_path, encrypted with a password when asked.
inline void WriteKey(EVP_PKEY* key, const std::string& key_path, bool encrypted = false) {
  FILE* f = fopen(key_path.c_str(), "w");
  if (encrypted) {
    static char pass[] = "secret";
    PEM_write_PrivateKey(f, key, EVP_aes_128_cbc(), nullptr, 0, nullptr, pass);
  } else {
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  }
  fclose(f);
}

// Valid from `from` to `to` seconds from now (negative: in the past).
inline void WriteCertificate(EVP_PKEY* key, const std::string& cert_path, long from = 0,
                             long to = 3600) {
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), from);
  X509_gmtime_adj(X509_getm_notAfter(cert), to);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("shop"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "serialNumber", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("CUIT 20111111112"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  FILE* f = fopen(cert_path.c_str(), "w");
  PEM_write_X509(f, cert);
  fclose(f);
  X509_free(cert);
}

}  // namespace qorbix

#endif  // QORBIX_TESTS_TEST_PKI_H_
