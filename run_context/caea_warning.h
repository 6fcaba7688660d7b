// The warning "aut", "cmp", "caea" and "diag" give while vouchers issued
// under a CAEA wait to be informed and their deadline (FchTopeInf) is 3
// days away or less, or passed.
#ifndef VANDREL_RUN_CONTEXT_CAEA_WARNING_H_
#define VANDREL_RUN_CONTEXT_CAEA_WARNING_H_

#include "run_context/settings.h"

// On the console; nothing when nothing is pending that soon. Never raises.
void WarnCaeaDeadline(const RunSettings& settings);

#endif  // VANDREL_RUN_CONTEXT_CAEA_WARNING_H_
