// The component's last request and response, as request.xml and
// response.xml in the current folder: what a shop sends in when AFIP's
// answer needs explaining.
#ifndef VANDREL_RUN_CONTEXT_EXCHANGE_DUMP_H_
#define VANDREL_RUN_CONTEXT_EXCHANGE_DUMP_H_

#include "component/api/iwsfev1.h"

void DumpExchange(Iwsfev1* component);

#endif  // VANDREL_RUN_CONTEXT_EXCHANGE_DUMP_H_
