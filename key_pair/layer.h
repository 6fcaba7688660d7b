// The namespaces of the layers below that key_pair/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_KEY_PAIR_LAYER_H_
#define VANDREL_KEY_PAIR_LAYER_H_

namespace platform {}

namespace vandrel::key_pair {

using namespace ::platform;

}  // namespace vandrel::key_pair

#endif  // VANDREL_KEY_PAIR_LAYER_H_
