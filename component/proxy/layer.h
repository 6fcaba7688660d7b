// The namespaces of the layers below that component/proxy/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_COMPONENT_PROXY_LAYER_H_
#define VANDREL_COMPONENT_PROXY_LAYER_H_

namespace com {}
namespace platform {}

namespace vandrel::proxy {

using namespace ::com;
using namespace ::platform;

}  // namespace vandrel::proxy

#endif  // VANDREL_COMPONENT_PROXY_LAYER_H_
