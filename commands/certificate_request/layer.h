// The namespaces of the layers below that commands/certificate_request/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_COMMANDS_CERTIFICATE_REQUEST_LAYER_H_
#define VANDREL_COMMANDS_CERTIFICATE_REQUEST_LAYER_H_

namespace vandrel::run {}
namespace vandrel::sale {}
namespace vandrel::key_pair {}
namespace platform {}

namespace vandrel::certificate_request {

using namespace vandrel::run;
using namespace vandrel::sale;
using namespace vandrel::key_pair;
using namespace ::platform;

}  // namespace vandrel::certificate_request

#endif  // VANDREL_COMMANDS_CERTIFICATE_REQUEST_LAYER_H_
