// The namespaces of the layers below that registrar/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_REGISTRAR_LAYER_H_
#define VANDREL_REGISTRAR_LAYER_H_

namespace com {}
namespace platform {}

namespace registrar {

using namespace ::com;
using namespace ::platform;

}  // namespace registrar

#endif  // VANDREL_REGISTRAR_LAYER_H_
