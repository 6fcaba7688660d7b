// What a shop does in AFIP's portal with pedido.csr, in Spanish, one
// console line each.
#ifndef VANDREL_COMMANDS_CERTIFICATE_REQUEST_PORTAL_STEPS_H_
#define VANDREL_COMMANDS_CERTIFICATE_REQUEST_PORTAL_STEPS_H_

#include <string>
#include <vector>
#include "commands/certificate_request/layer.h"

namespace vandrel::certificate_request {

// The steps for homologation (WSASS) and production (Administracion de
// Certificados Digitales, the wsfe relation, the point of sale), naming
// the certificate by `alias`.
std::vector<std::string> PortalSteps(const std::string& alias);

}  // namespace vandrel::certificate_request

#endif  // VANDREL_COMMANDS_CERTIFICATE_REQUEST_PORTAL_STEPS_H_
