// The namespaces of the layers below that com/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_COM_LAYER_H_
#define VANDREL_COM_LAYER_H_

namespace platform {}

namespace com {

using namespace ::platform;

}  // namespace com

#endif  // VANDREL_COM_LAYER_H_
