// One HTTPS connection kept for the life of a component object, so a run's
// requests share one TLS handshake. libcurl is loaded at the first request
// (see curl_api.h); when it cannot be, that request fails saying so. Server certificates are always checked
// against the system's trust store plus QORBIX_CA_FILE.
#ifndef QORBIX_HTTPS_CLIENT_H_
#define QORBIX_HTTPS_CLIENT_H_

#include <chrono>
#include <map>
#include <string>

typedef void CURL;

namespace qorbix {

struct CurlApi;

struct HttpReply {
  bool delivered = false;  // false: no complete answer (see `error`)
  long status = 0;
  std::string body;
  std::string error;
};

class HttpsClient {
 public:
  HttpsClient();
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // POSTs a SOAP 1.1 request. QORBIX_TIMEOUT (seconds, default 60) bounds
  // both the connection and the whole exchange.
  //
  // `repeatable` says whether sending the request twice is harmless (a
  // look-up). A request that is not (an authorisation, a login) is sent at
  // most once: when the connection dies after it went out, the caller is
  // told, because the server may have acted on it. To keep that from
  // happening on a connection the server has quietly timed out, such a
  // request goes over a fresh connection when the kept one has been idle.
  HttpReply PostSoap(const std::string& url, const std::string& soap_action,
                     const std::string& body, bool repeatable);

 private:
  // Loads libcurl and makes the handle once; false with `*error` set.
  bool Start(std::string* error);

  CURL* curl_;
  const CurlApi* api_;
  std::map<std::string, std::chrono::steady_clock::time_point> last_used_;
};

// The OpenSSL cipher string of QORBIX_TLS_CIPHERS, "DEFAULT@SECLEVEL=1"
// when unset.
std::string TlsCiphers();

// The seconds QORBIX_TIMEOUT asks for, 60 when unset or not a positive
// whole number.
long RequestTimeoutSeconds();

}  // namespace qorbix

#endif  // QORBIX_HTTPS_CLIENT_H_
