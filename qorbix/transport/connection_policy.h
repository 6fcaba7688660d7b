// Which connection a request may go over. Servers close kept-alive
// connections after a few idle seconds, sometimes just as a request goes
// out. A request that is harmless to send twice may take that chance; one
// that is not (an authorisation, a login) goes over a fresh connection
// when the kept one has been idle, so that it is never lost to a quiet
// close and sent again.
#ifndef QORBIX_TRANSPORT_CONNECTION_POLICY_H_
#define QORBIX_TRANSPORT_CONNECTION_POLICY_H_

#include <chrono>
#include <map>
#include <string>

namespace qorbix {

class ConnectionPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  // A connection idle this long is not trusted with a request that must
  // not be repeated.
  static constexpr std::chrono::seconds kIdleTrusted{2};

  // True when a request to `server` ("scheme://host:port", or any other
  // key of one server) must open a new connection.
  bool NeedsFreshConnection(const std::string& server, bool repeatable,
                            Clock::time_point now = Clock::now()) const;

  // Notes that a request to `server` has just ended.
  void Used(const std::string& server, Clock::time_point now = Clock::now());

 private:
  std::map<std::string, Clock::time_point> last_used_;
};

// Scheme, host and port of an URL: the key of its server.
std::string OriginOf(const std::string& url);

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_CONNECTION_POLICY_H_
