/*
 * Runs each exchange through libcurl on one easy handle that lives as long as the client. Perform
 * starts the library if needed, asks the connection policy whether the kept connection may serve
 * this request, sends it, and turns the outcome into either a status or an error text.
 */
#include "qorbix/transport/https_client.h"

#include "qorbix/transport/connection_policy.h"
#include "qorbix/transport/curl_api.h"
#include "qorbix/transport/curl_failure.h"
#include "qorbix/transport/curl_request.h"

namespace qorbix {

// The easy handle keeps the connection between requests.
struct HttpsClient::Connection {
  CURL* curl = nullptr;
  const CurlApi* api = nullptr;
  ConnectionPolicy policy;

  // A non-null `curl` implies a non-null `api`, because Start makes the handle only after the
  // library has loaded.
  ~Connection() {
    if (curl != nullptr) api->easy_cleanup(curl);
  }

  // Loads libcurl and makes the handle once; false with `*error` set.
  bool Start(const std::string& library, std::string* error) {
    // A failed start leaves `curl` null, so the next request tries the loading again.
    if (curl != nullptr) return true;
    api = LoadCurl(library, error);
    if (api == nullptr) return false;
    curl = api->easy_init();
    if (curl == nullptr) *error = "no se pudo iniciar libcurl";
    return curl != nullptr;
  }
};

HttpsClient::HttpsClient(const Config& config) : config_(config), connection_(new Connection) {}

HttpsClient::~HttpsClient() = default;

HttpReply HttpsClient::Perform(const std::string& url, const std::string& soap_action,
                               const std::string& body, bool repeatable, bool get) {
  HttpReply reply;
  Connection& c = *connection_;
  if (!c.Start(config_.curl_library, &reply.error)) return reply;
  const std::string server = OriginOf(url);
  CurlRequest request(*c.api, c.curl, &reply.body, &reply.date);
  if (get) request.SetGet(url);
  else request.SetSoapCall(url, soap_action, body, repeatable);
  request.SetTransport(config_, c.policy.NeedsFreshConnection(server, repeatable));
  CURLcode rc = request.Perform();
  // Recorded after failed exchanges too, and only after NeedsFreshConnection has been asked for
  // this one.
  c.policy.Used(server);
  if (rc != CURLE_OK) {
    reply.error = CurlFailureText(rc, request.ErrorText(rc), url, config_);
    return reply;
  }
  reply.status = request.Status();
  reply.delivered = true;
  return reply;
}

}  // namespace qorbix
