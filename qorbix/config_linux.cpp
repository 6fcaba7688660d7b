/*
 * Places the ticket folder under XDG_CACHE_HOME, or under HOME's .cache when that is empty.
 */
#include <map>
#include <string>

namespace qorbix {

// ${XDG_CACHE_HOME:-$HOME/.cache}/qorbix.
std::string UserTicketFolder(const std::map<std::string, std::string>& env) {
  std::string base = env.at("XDG_CACHE_HOME");
  if (base.empty()) base = env.at("HOME") + "/.cache";
  return base + "/qorbix";
}

}  // namespace qorbix
