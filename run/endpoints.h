// AFIP's endpoints: hosts from the run's settings (AFIP's own by default),
// fixed paths.
#ifndef VANDREL_RUN_ENDPOINTS_H_
#define VANDREL_RUN_ENDPOINTS_H_

#include <cstdint>
#include <string>
#include "run/layer.h"

namespace vandrel::run {

// Scheme, host and port of each service; "" stands for AFIP's own host.
struct AfipHosts {
  std::string wsfe_test;
  std::string wsfe_prod;
  std::string wsaa_test;
  std::string wsaa_prod;
  std::string padron_test;  // the taxpayer register
  std::string padron_prod;
  std::string fcred_test;  // the FCE obligation service
  std::string fcred_prod;
};

// modo 0 names the testing services, any other value production.
std::string WsfeEndpoint(const AfipHosts& hosts, int32_t modo);
// Export vouchers' WSFEXv1, on the WSFEv1 host.
std::string WsfexEndpoint(const AfipHosts& hosts, int32_t modo);
std::string WsaaEndpoint(const AfipHosts& hosts, int32_t modo);
std::string PadronEndpoint(const AfipHosts& hosts, int32_t modo);
std::string FcredEndpoint(const AfipHosts& hosts, int32_t modo);

}  // namespace vandrel::run

#endif  // VANDREL_RUN_ENDPOINTS_H_
