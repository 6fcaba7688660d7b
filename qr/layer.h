// The namespaces of the layers below that qr/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_QR_LAYER_H_
#define VANDREL_QR_LAYER_H_

namespace platform {}

namespace vandrel::qr {

using namespace ::platform;

}  // namespace vandrel::qr

#endif  // VANDREL_QR_LAYER_H_
