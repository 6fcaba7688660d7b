// The namespaces of the layers below that commands/diagnosis/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it. A using-directive carries the ones its namespace
// names in turn (vandrel::diagnosis reaches vandrel::run and everything below it).
#ifndef VANDREL_COMMANDS_DIAGNOSIS_LAYER_H_
#define VANDREL_COMMANDS_DIAGNOSIS_LAYER_H_

#include "run/layer.h"
#include "key_pair/layer.h"

namespace vandrel::diagnosis {

using namespace vandrel::run;
using namespace vandrel::key_pair;

}  // namespace vandrel::diagnosis

#endif  // VANDREL_COMMANDS_DIAGNOSIS_LAYER_H_
