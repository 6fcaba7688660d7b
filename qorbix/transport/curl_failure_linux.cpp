/*
 * Picks the detail for a failed request, naming the setting to blame for two TLS error codes, and
 * leaves the wording to DescribeTransportFailure.
 */
#include "qorbix/transport/curl_failure.h"

#include "qorbix/transport/transport_failure.h"

namespace qorbix {

std::string CurlFailureText(CURLcode rc, const std::string& curl_text, const std::string& url,
                            const Config& config) {
  std::string detail = curl_text;
  // With no ca_file set, the setting cannot be the cause, so curl's own text stays.
  if (rc == CURLE_SSL_CACERT_BADFILE && !config.ca_file.empty())
    detail =
        "QORBIX_CA_FILE \"" + config.ca_file + "\" no se puede leer o no tiene certificados PEM";
  else if (rc == CURLE_SSL_CIPHER)
    detail = "QORBIX_TLS_CIPHERS \"" + config.tls_ciphers +
             "\" no es una lista de cifrados de OpenSSL valida";
  return DescribeTransportFailure(rc, url, detail, config.timeout_seconds);
}

}  // namespace qorbix
