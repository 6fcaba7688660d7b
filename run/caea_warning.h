// The warning "aut", "cmp", "caea" and "diag" give while vouchers issued
// under a CAEA wait to be informed and their deadline (FchTopeInf) is 3
// days away or less, or passed; and, on every run, of those that expired
// uninformed ("vencido"), which AFIP no longer takes.
#ifndef VANDREL_RUN_CAEA_WARNING_H_
#define VANDREL_RUN_CAEA_WARNING_H_

#include "run/settings.h"
#include "run/layer.h"

namespace vandrel::run {

// On the console; nothing when nothing is pending that soon. Never raises.
void WarnCaeaDeadline(const RunSettings& settings);

// "diag": the CAEAs held whose deadline has not passed, with their
// validity, and how many vouchers issued under a CAEA are pending (with
// the nearest deadline) or expired; nothing when none is held or kept.
void TellCaeaState(const RunSettings& settings);

}  // namespace vandrel::run

#endif  // VANDREL_RUN_CAEA_WARNING_H_
