// The namespaces of the layers below that commands/afip_runs/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it. A using-directive carries the ones its namespace
// names in turn (vandrel::afip_runs reaches vandrel::run and everything below it).
#ifndef VANDREL_COMMANDS_AFIP_RUNS_LAYER_H_
#define VANDREL_COMMANDS_AFIP_RUNS_LAYER_H_

#include "run/layer.h"

namespace vandrel::afip_runs {

using namespace vandrel::run;

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_LAYER_H_
