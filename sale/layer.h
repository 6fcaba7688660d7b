// The namespaces of the layers below that sale/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_SALE_LAYER_H_
#define VANDREL_SALE_LAYER_H_

namespace vandrel::dbase {}
namespace platform {}

namespace vandrel::sale {

using namespace vandrel::dbase;
using namespace ::platform;

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_LAYER_H_
