// The namespaces of the layers below that component/server/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_COMPONENT_SERVER_LAYER_H_
#define VANDREL_COMPONENT_SERVER_LAYER_H_

namespace com {}
namespace platform {}

namespace component {

using namespace ::com;
using namespace ::platform;

}  // namespace component

#endif  // VANDREL_COMPONENT_SERVER_LAYER_H_
