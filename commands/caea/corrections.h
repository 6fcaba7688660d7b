// A voucher AFIP refused when informed is corrected by the shop writing
// its rows again in fact_e under the same number: its kept detail is then
// replaced by the one those rows make, and the rows get the CAEA as when it
// was issued. Only refused vouchers change: the others were issued, and
// handed to the buyer, as they are kept.
#ifndef VANDREL_COMMANDS_CAEA_CORRECTIONS_H_
#define VANDREL_COMMANDS_CAEA_CORRECTIONS_H_

#include "component/proxy/wsfev1_proxy.h"
#include "dbase/db.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "commands/caea/layer.h"

namespace vandrel::caea {

void TakeCorrections(const RunSettings& settings, DbConnection& tables, Wsfev1Proxy& wsfe,
                     OutcomeReporter& reporter);

}  // namespace vandrel::caea

#endif  // VANDREL_COMMANDS_CAEA_CORRECTIONS_H_
