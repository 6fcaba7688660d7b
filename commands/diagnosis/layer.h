// The namespaces of the layers below that commands/diagnosis/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_COMMANDS_DIAGNOSIS_LAYER_H_
#define VANDREL_COMMANDS_DIAGNOSIS_LAYER_H_

namespace vandrel::run {}
namespace vandrel::sale {}
namespace vandrel::proxy {}
namespace vandrel::dbase {}
namespace vandrel::qr {}
namespace com {}
namespace platform {}
namespace vandrel::key_pair {}

namespace vandrel::diagnosis {

using namespace vandrel::run;
using namespace vandrel::sale;
using namespace vandrel::proxy;
using namespace vandrel::dbase;
using namespace vandrel::qr;
using namespace ::com;
using namespace ::platform;
using namespace vandrel::key_pair;

}  // namespace vandrel::diagnosis

#endif  // VANDREL_COMMANDS_DIAGNOSIS_LAYER_H_
