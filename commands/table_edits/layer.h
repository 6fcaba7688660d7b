// The namespaces of the layers below that commands/table_edits/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it. A using-directive carries the ones its namespace
// names in turn (vandrel::table_edits reaches vandrel::run and everything below it).
#ifndef VANDREL_COMMANDS_TABLE_EDITS_LAYER_H_
#define VANDREL_COMMANDS_TABLE_EDITS_LAYER_H_

#include "run/layer.h"

namespace vandrel::table_edits {

using namespace vandrel::run;

}  // namespace vandrel::table_edits

#endif  // VANDREL_COMMANDS_TABLE_EDITS_LAYER_H_
