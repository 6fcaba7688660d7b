// The csr command: the issuer's key and the certificate request a shop
// uploads to AFIP's portal, with the portal's steps. It needs neither the
// component nor the tables, so a shop runs it before registering either.
#ifndef VANDREL_COMMANDS_CERTIFICATE_REQUEST_CERTIFICATE_REQUEST_H_
#define VANDREL_COMMANDS_CERTIFICATE_REQUEST_CERTIFICATE_REQUEST_H_

#include "run/parameter_parser.h"
#include "run/settings.h"
#include "commands/certificate_request/layer.h"

namespace vandrel::certificate_request {

// csr -cuit N -empresa TEXT [-alias NAME]: writes pedido.csr beside the
// program and, unless there is one already, clave.key (RSA 2048,
// owner-only); an existing clave.key is used as it is and never replaced.
// Tells whether certificado.crt there belongs to the key. Raises Exception
// with the reason when a parameter is wrong or a file cannot be read or
// written.
void RunCertificateRequest(const RunSettings& settings, const ParameterParser& parser);

}  // namespace vandrel::certificate_request

#endif  // VANDREL_COMMANDS_CERTIFICATE_REQUEST_CERTIFICATE_REQUEST_H_
