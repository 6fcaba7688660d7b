// The namespaces of the layers below that dbase/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_DBASE_LAYER_H_
#define VANDREL_DBASE_LAYER_H_

namespace platform {}

namespace vandrel::dbase {

using namespace ::platform;

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_LAYER_H_
