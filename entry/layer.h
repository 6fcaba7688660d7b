// The namespaces of the layers below that entry/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it. A using-directive carries the ones its namespace
// names in turn (vandrel::entry reaches vandrel::afip_runs and everything below it).
#ifndef VANDREL_ENTRY_LAYER_H_
#define VANDREL_ENTRY_LAYER_H_

#include "commands/afip_runs/layer.h"
#include "commands/table_edits/layer.h"
#include "commands/certificate_request/layer.h"
#include "commands/diagnosis/layer.h"
#include "commands/caea/layer.h"

namespace vandrel::entry {

using namespace vandrel::afip_runs;
using namespace vandrel::table_edits;
using namespace vandrel::certificate_request;
using namespace vandrel::diagnosis;
using namespace vandrel::caea;

}  // namespace vandrel::entry

#endif  // VANDREL_ENTRY_LAYER_H_
