// libcrypto, loaded when csr or diag needs it rather than with vandrel.
// Linking it made every start of vandrel map and relocate it (about 5 ms of
// CPU on a start of about 27 here), and the calling application starts
// vandrel once per row with adf; only csr and diag use it.
//
// The OpenSSL headers are used for types and constants only; every call
// goes through the table below, each entry typed as the header declares
// the function.
#ifndef VANDREL_KEY_PAIR_CRYPTO_API_LINUX_H_
#define VANDREL_KEY_PAIR_CRYPTO_API_LINUX_H_

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

// clang-format off
#define VANDREL_CRYPTO_FUNCTIONS(X)                                            \
  X(BIO_new) X(BIO_new_mem_buf) X(BIO_s_mem) X(BIO_ctrl) X(BIO_free)           \
  X(ERR_clear_error) X(EVP_PKEY_Q_keygen) X(EVP_PKEY_free)                     \
  X(EVP_PKEY_get_base_id) X(EVP_PKEY_eq) X(EVP_sha256)                         \
  X(PEM_read_bio_PrivateKey) X(PEM_write_bio_PrivateKey_traditional)           \
  X(PEM_read_bio_X509) X(PEM_write_bio_X509_REQ) X(X509_free)                  \
  X(X509_get0_pubkey) X(X509_REQ_new) X(X509_REQ_free)                         \
  X(X509_REQ_get_subject_name) X(X509_REQ_set_version)                         \
  X(X509_REQ_set_pubkey) X(X509_REQ_sign) X(X509_NAME_add_entry_by_NID)        \
  X(X509_get_subject_name) X(X509_NAME_get_index_by_NID)                       \
  X(X509_NAME_get_entry) X(X509_NAME_ENTRY_get_data) X(ASN1_STRING_to_UTF8)    \
  X(ASN1_TIME_to_tm) X(X509_get0_notBefore) X(X509_get0_notAfter) X(CRYPTO_free)
// clang-format on

#include "key_pair/layer.h"

namespace vandrel::key_pair {

struct CryptoApi {
#define VANDREL_CRYPTO_ENTRY(name) decltype(&::name) name;
  VANDREL_CRYPTO_FUNCTIONS(VANDREL_CRYPTO_ENTRY)
#undef VANDREL_CRYPTO_ENTRY
};

// libcrypto.so.3 loaded and every function resolved, once per process.
// Raises Exception naming the library or the missing function when that
// fails. The library is never unloaded.
const CryptoApi& Crypto();

}  // namespace vandrel::key_pair

#endif  // VANDREL_KEY_PAIR_CRYPTO_API_LINUX_H_
