// One SOAP POST (or a plain GET) on the kept libcurl handle: what it sends (URL, headers,
// body), how (limits, TLS checks, whether over a fresh connection), and
// what is left once it ran (the answer, its status, curl's error text).
// Linux only.
#ifndef QORBIX_TRANSPORT_CURL_REQUEST_H_
#define QORBIX_TRANSPORT_CURL_REQUEST_H_

#include <string>

#include "qorbix/config.h"
#include "qorbix/transport/curl_api.h"

namespace qorbix {

class CurlRequest {
 public:
  // The answer's body goes to `*answer`, its Date header to `*date`.
  CurlRequest(const CurlApi& api, CURL* curl, std::string* answer, std::string* date);
  // Unhooks what points into this object, so the kept handle holds no
  // dangling pointer between requests.
  ~CurlRequest();
  CurlRequest(const CurlRequest&) = delete;
  CurlRequest& operator=(const CurlRequest&) = delete;

  // The POST itself. A body that must not be sent twice is handed over
  // through a callback without a seek, so that curl cannot rewind it and
  // send it again on a new connection after the first one died.
  void SetSoapCall(const std::string& url, const std::string& soap_action, const std::string& body,
                   bool repeatable);

  // A GET of `url`, without a body or headers of its own.
  void SetGet(const std::string& url);

  // Limits and TLS from the configuration; `fresh` opens a new connection.
  void SetTransport(const Config& config, bool fresh);

  CURLcode Perform();
  long Status() const;
  // curl's text of the failure, else its text for `rc`.
  std::string ErrorText(CURLcode rc) const;

 private:
  struct BodyReader {
    const std::string* body = nullptr;
    size_t sent = 0;
  };
  // The system's trust store read from its hashed folder, not its bundle.
  void UseCaFolder();
  static size_t ReadBody(char* buffer, size_t size, size_t n, void* user);

  const CurlApi& api_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
  BodyReader reader_;
  char error_[CURL_ERROR_SIZE] = "";
};

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_CURL_REQUEST_H_
