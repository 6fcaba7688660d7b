// The namespaces of the layers below that qorbix/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_QORBIX_LAYER_H_
#define VANDREL_QORBIX_LAYER_H_

namespace component {}
namespace com {}
namespace platform {}

namespace qorbix {

using namespace ::component;
using namespace ::com;
using namespace ::platform;

}  // namespace qorbix

#endif  // VANDREL_QORBIX_LAYER_H_
