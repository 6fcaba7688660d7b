// What the HTTPS layer hands to the services and what it gets back.
#ifndef VANDREL_SANDBOX_HTTP_H_
#define VANDREL_SANDBOX_HTTP_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sbx {

struct HttpRequest {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;  // names lowercased
  std::string body;
  std::string peer;  // "127.0.0.1:51234"
  // The reads that brought its bytes: one per TLS record, so 1 when the
  // client sent headers and body in one flight.
  int reads = 0;

  // The header's value, or nullptr when absent.
  const std::string* header(const std::string& lowercase_name) const;
};

struct Reply {
  // kClose ends the connection without a word: no status line, nothing.
  // kReset ends it as a failing host does: a TCP reset, not even TLS's
  // close_notify.
  enum class Action { kSend, kClose, kReset };
  Action action = Action::kSend;
  int status = 200;
  std::string content_type = "text/xml; charset=utf-8";
  std::string body;
};

using Handler = std::function<Reply(const HttpRequest&)>;

const char* status_text(int status);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_HTTP_H_
