/*
 * Builds each service's URL from a host and a fixed path. The modo picks the production or testing
 * host, Host falls back to AFIP's own when the setting is empty, and the path is appended last.
 */
#include "run/endpoints.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

// The host the settings give, else AFIP's own.
std::string Host(const std::string& given, const char* afip_default) {
  std::string host = !given.empty() ? given : afip_default;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

}  // namespace

std::string WsfeEndpoint(const AfipHosts& hosts, int32_t modo) {
  return (modo != 0 ? Host(hosts.wsfe_prod, "https://servicios1.afip.gov.ar")
                    : Host(hosts.wsfe_test, "https://wswhomo.afip.gov.ar")) +
         "/wsfev1/service.asmx";
}

// Reads the wsfe settings, so changing that host moves both services together.
std::string WsfexEndpoint(const AfipHosts& hosts, int32_t modo) {
  return (modo != 0 ? Host(hosts.wsfe_prod, "https://servicios1.afip.gov.ar")
                    : Host(hosts.wsfe_test, "https://wswhomo.afip.gov.ar")) +
         "/wsfexv1/service.asmx";
}

std::string WsaaEndpoint(const AfipHosts& hosts, int32_t modo) {
  return (modo != 0 ? Host(hosts.wsaa_prod, "https://wsaa.afip.gov.ar")
                    : Host(hosts.wsaa_test, "https://wsaahomo.afip.gov.ar")) +
         "/ws/services/LoginCms";
}

std::string PadronEndpoint(const AfipHosts& hosts, int32_t modo) {
  return (modo != 0 ? Host(hosts.padron_prod, "https://aws.afip.gov.ar")
                    : Host(hosts.padron_test, "https://awshomo.afip.gov.ar")) +
         "/sr-padron/webservices/personaServiceA5";
}

std::string FcredEndpoint(const AfipHosts& hosts, int32_t modo) {
  return (modo != 0 ? Host(hosts.fcred_prod, "https://serviciosjava.afip.gob.ar")
                    : Host(hosts.fcred_test, "https://fwshomo.afip.gov.ar")) +
         "/wsfecred/FECredService";
}

}  // namespace vandrel::run
