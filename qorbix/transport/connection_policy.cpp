/*
 * Remembers when each server was last used and asks for a new connection when an unrepeatable
 * request finds no recent use.
 */
#include "qorbix/transport/connection_policy.h"

namespace qorbix {

bool ConnectionPolicy::NeedsFreshConnection(const std::string& server, bool repeatable,
                                            Clock::time_point now) const {
  if (repeatable) return false;
  auto last = last_used_.find(server);
  return last == last_used_.end() || now - last->second > kIdleTrusted;
}

void ConnectionPolicy::Used(const std::string& server, Clock::time_point now) {
  last_used_[server] = now;
}

std::string OriginOf(const std::string& url) {
  size_t scheme = url.find("://");
  // Starting past :// skips its own slashes; without a path, npos makes substr keep the whole URL.
  size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return url.substr(0, path);
}

}  // namespace qorbix
