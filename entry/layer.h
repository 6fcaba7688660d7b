// The namespaces of the layers below that entry/'s code names without
// qualification: the layer table of scripts/check-layers.py, as the
// compiler sees it.
#ifndef VANDREL_ENTRY_LAYER_H_
#define VANDREL_ENTRY_LAYER_H_

namespace vandrel::afip_runs {}
namespace vandrel::table_edits {}
namespace vandrel::certificate_request {}
namespace vandrel::diagnosis {}
namespace vandrel::caea {}
namespace vandrel::key_pair {}
namespace vandrel::run {}
namespace vandrel::sale {}
namespace vandrel::proxy {}
namespace vandrel::dbase {}
namespace vandrel::qr {}
namespace com {}
namespace platform {}

namespace vandrel::entry {

using namespace vandrel::afip_runs;
using namespace vandrel::table_edits;
using namespace vandrel::certificate_request;
using namespace vandrel::diagnosis;
using namespace vandrel::caea;
using namespace vandrel::key_pair;
using namespace vandrel::run;
using namespace vandrel::sale;
using namespace vandrel::proxy;
using namespace vandrel::dbase;
using namespace vandrel::qr;
using namespace ::com;
using namespace ::platform;

}  // namespace vandrel::entry

#endif  // VANDREL_ENTRY_LAYER_H_
