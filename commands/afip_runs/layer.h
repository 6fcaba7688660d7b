// The namespaces of the layers below that commands/afip_runs/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_LAYER_H_
#define VANDREL_COMMANDS_AFIP_RUNS_LAYER_H_

namespace vandrel::run {}
namespace vandrel::sale {}
namespace vandrel::proxy {}
namespace vandrel::dbase {}
namespace vandrel::qr {}
namespace com {}
namespace platform {}

namespace vandrel::afip_runs {

using namespace vandrel::run;
using namespace vandrel::sale;
using namespace vandrel::proxy;
using namespace vandrel::dbase;
using namespace vandrel::qr;
using namespace ::com;
using namespace ::platform;

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_LAYER_H_
