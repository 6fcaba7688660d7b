// With VANDREL_REGISTRAR_TRACE=1 the dialog writes what it shows to
// standard output ("what: text" lines), so a test can follow it.
#ifndef VANDREL_REGISTRAR_TRACE_H_
#define VANDREL_REGISTRAR_TRACE_H_

#include <string>
#include "registrar/layer.h"

namespace registrar {

void Trace(const char* what, const std::string& text);

}  // namespace registrar

#endif  // VANDREL_REGISTRAR_TRACE_H_
