// One HTTPS connection kept for the life of a component object, so a run's
// requests share one TLS handshake. Server certificates and names are
// always checked.
//
// Linux: libcurl, loaded at the first request (see curl_api.h); when it
// cannot be, that request fails saying so. Trusted: the system's store plus
// the configuration's CA file.
// Windows: WinHTTP. Trusted: the Windows certificate store, or, when the
// configuration names a CA file, exactly the CAs in that file.
#ifndef QORBIX_TRANSPORT_HTTPS_CLIENT_H_
#define QORBIX_TRANSPORT_HTTPS_CLIENT_H_

#include <memory>
#include <string>

#include "qorbix/config.h"

namespace qorbix {

struct HttpReply {
  bool delivered = false;  // false: no complete answer (see `error`)
  long status = 0;
  std::string body;
  std::string error;
  std::string date;  // the answer's Date header as sent; "" when none
};

class HttpsClient {
 public:
  // Takes the CA file, the timeout, and on Linux the ciphers and the
  // libcurl file, from `config`.
  explicit HttpsClient(const Config& config);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // POSTs a SOAP 1.1 request. The configured timeout bounds both the
  // connection and the whole exchange.
  //
  // `repeatable` says whether sending the request twice is harmless (a
  // look-up). A request that is not (an authorisation, a login) is sent at
  // most once: when the connection dies after it went out, the caller is
  // told, because the server may have acted on it. To keep that from
  // happening on a connection the server has quietly timed out, such a
  // request goes over a fresh connection when the kept one has been idle.
  HttpReply PostSoap(const std::string& url, const std::string& soap_action,
                     const std::string& body, bool repeatable);

  // GETs `url` over the same connection and checks, for what its answer
  // tells besides the body (its Date). Harmless to repeat.
  HttpReply Get(const std::string& url);

 private:
  // One exchange: a GET when `get`, else the POST of PostSoap.
  HttpReply Perform(const std::string& url, const std::string& soap_action, const std::string& body,
                    bool repeatable, bool get);

  struct Connection;  // the transport's handles, made at the first request
  const Config config_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_HTTPS_CLIENT_H_
