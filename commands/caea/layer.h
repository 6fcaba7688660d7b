// The namespaces of the layers below that commands/caea/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it. A using-directive carries the ones its namespace
// names in turn (vandrel::caea reaches vandrel::afip_runs and everything below it).
#ifndef VANDREL_COMMANDS_CAEA_LAYER_H_
#define VANDREL_COMMANDS_CAEA_LAYER_H_

#include "commands/afip_runs/layer.h"

namespace vandrel::caea {

using namespace vandrel::afip_runs;

}  // namespace vandrel::caea

#endif  // VANDREL_COMMANDS_CAEA_LAYER_H_
