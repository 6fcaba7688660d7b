/*
 * Joins a host, taken from the environment or AFIP's default, to each service's fixed path,
 * reading the variable again on every call.
 */
#include "run_context/endpoints.h"

#include <cstdlib>

namespace {

// Scheme, host and port from the environment, else AFIP's own host.
std::string Host(const char* variable, const char* afip_default) {
  const char* value = std::getenv(variable);
  std::string host = value != nullptr && value[0] != '\0' ? value : afip_default;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

}  // namespace

std::string WsfeEndpoint(int32_t modo) {
  return (modo != 0 ? Host("VANDREL_WSFE_PROD_HOST", "https://servicios1.afip.gov.ar")
                    : Host("VANDREL_WSFE_TEST_HOST", "https://wswhomo.afip.gov.ar")) +
         "/wsfev1/service.asmx";
}

std::string WsaaEndpoint(int32_t modo) {
  return (modo != 0 ? Host("VANDREL_WSAA_PROD_HOST", "https://wsaa.afip.gov.ar")
                    : Host("VANDREL_WSAA_TEST_HOST", "https://wsaahomo.afip.gov.ar")) +
         "/ws/services/LoginCms";
}
