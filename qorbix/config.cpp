#include "qorbix/config.h"

#include <cstdlib>
#include <map>

#include "platform/environment.h"

#include "qorbix/layer.h"

namespace qorbix {
namespace {

const std::vector<ConfigVariable> kVariables = {
    {"QORBIX_CA_FILE", true},
    {"QORBIX_TA_CACHE", true},
    {"QORBIX_TIMEOUT", true},
    {"QORBIX_CONDICION_IVA_RECEPTOR", true},
    {"QORBIX_TLS_CIPHERS", true},
    {"QORBIX_CURL_LIBRARY", false},
    // The session's folders, for the default ticket folder.
    {"XDG_CACHE_HOME", false},
    {"HOME", false},
    {"LOCALAPPDATA", false},
};

constexpr long kDefaultTimeout = 60;
constexpr int kMaxCondition = 99;

// A positive whole number up to `max`, else 0.
long PositiveNumber(const std::string& text, long max) {
  if (text.empty()) return 0;
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  return (*end == '\0' && n > 0 && n <= max) ? n : 0;
}

}  // namespace

// Defined per system: the user's cache folder from the session's folders.
std::string UserTicketFolder(const std::map<std::string, std::string>& env);

const std::vector<ConfigVariable>& ConfigVariables() { return kVariables; }

Config ReadConfig() {
  std::map<std::string, std::string> env;
  for (const ConfigVariable& v : kVariables) env[v.name] = EnvironmentValue(v.name);
  // at(): a name missing from the list fails here, in every test run.
  Config c;
  c.ca_file = env.at("QORBIX_CA_FILE");
  c.ticket_folder = env.at("QORBIX_TA_CACHE");
  if (c.ticket_folder.empty()) c.ticket_folder = UserTicketFolder(env);
  long timeout = PositiveNumber(env.at("QORBIX_TIMEOUT"), 0x7fffffffL);
  c.timeout_seconds = timeout > 0 ? timeout : kDefaultTimeout;
  const std::string& receptor = env.at("QORBIX_CONDICION_IVA_RECEPTOR");
  c.receptor_condition = static_cast<int>(PositiveNumber(receptor, kMaxCondition));
  c.receptor_valid = receptor.empty() || c.receptor_condition > 0;
  c.tls_ciphers = env.at("QORBIX_TLS_CIPHERS");
  if (c.tls_ciphers.empty()) c.tls_ciphers = "DEFAULT@SECLEVEL=1";
  c.curl_library = env.at("QORBIX_CURL_LIBRARY");
  if (c.curl_library.empty()) c.curl_library = "libcurl.so.4";
  return c;
}

}  // namespace qorbix
