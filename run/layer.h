// The namespaces of the layers below that run/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_RUN_LAYER_H_
#define VANDREL_RUN_LAYER_H_

namespace vandrel::sale {}
namespace vandrel::proxy {}
namespace vandrel::dbase {}
namespace vandrel::qr {}
namespace com {}
namespace platform {}

namespace vandrel::run {

using namespace vandrel::sale;
using namespace vandrel::proxy;
using namespace vandrel::dbase;
using namespace vandrel::qr;
using namespace ::com;
using namespace ::platform;

}  // namespace vandrel::run

#endif  // VANDREL_RUN_LAYER_H_
