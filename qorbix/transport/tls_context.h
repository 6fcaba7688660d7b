// The component's own settings of each OpenSSL context libcurl makes for
// it (CURLOPT_SSL_CTX_FUNCTION): the extra CAs of the configuration, on
// top of the system's store curl already set. Linux only.
#ifndef QORBIX_TRANSPORT_TLS_CONTEXT_H_
#define QORBIX_TRANSPORT_TLS_CONTEXT_H_

#include <string>

#include <curl/curl.h>
#include <openssl/ssl.h>

namespace qorbix {

// Trusts the certificates of `ca_file` ("" for none) besides the store
// the context has. CURLE_SSL_CACERT_BADFILE when the file cannot be read
// or holds no certificate.
CURLcode AddTrustedCas(SSL_CTX* context, const std::string& ca_file);

// The callback: `ca_file` is the configuration's std::string.
CURLcode PrepareTlsContext(CURL* curl, void* ssl_ctx, void* ca_file);

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_TLS_CONTEXT_H_
