// The component's last request and response, as request.xml and
// response.xml in the current folder: what a shop sends in when AFIP's
// answer needs explaining.
#ifndef VANDREL_RUN_EXCHANGE_DUMP_H_
#define VANDREL_RUN_EXCHANGE_DUMP_H_

#include "component/api/iwsfev1.h"

#include <string>
#include "run/layer.h"

namespace vandrel::run {

// The dumps are written in `ansi_code_page`, which they declare.
void DumpExchange(Iwsfev1* component, const std::string& ansi_code_page);

}  // namespace vandrel::run

#endif  // VANDREL_RUN_EXCHANGE_DUMP_H_
