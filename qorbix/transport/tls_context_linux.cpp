/*
 * Adds a PEM file's certificates to the store an OpenSSL context already has, and succeeds if at
 * least one was added.
 */
#include "qorbix/transport/tls_context.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace qorbix {

CURLcode AddTrustedCas(SSL_CTX* context, const std::string& ca_file) {
  if (ca_file.empty()) return CURLE_OK;
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  BIO* bio = BIO_new_file(ca_file.c_str(), "r");
  if (bio == nullptr) {
    ERR_clear_error();
    return CURLE_SSL_CACERT_BADFILE;
  }
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    // The store takes its own reference, so ours is released either way.
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  BIO_free(bio);
  // The read that ends the loop leaves an error queued, even at a normal end of file; left there,
  // it could be mistaken for a failure of later TLS calls.
  ERR_clear_error();
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

CURLcode PrepareTlsContext(CURL*, void* ssl_ctx, void* ca_file) {
  return AddTrustedCas(static_cast<SSL_CTX*>(ssl_ctx), *static_cast<const std::string*>(ca_file));
}

}  // namespace qorbix
