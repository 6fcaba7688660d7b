// The "caea" command: the contingency codes (CAEA) of the current period
// and, inside AFIP's window, of the next one, asked for or read back and
// kept in vandrel-caea.csv; AFIP's last number per contingency point of
// sale and type in use; with "-informar 1", AFIP informed of the vouchers
// issued under a CAEA. Meant to run every day, when the shop opens.
//
// The login and the informing are commands/afip_runs/'s, which "aut" shares.
#ifndef VANDREL_COMMANDS_CAEA_CAEA_COMMAND_H_
#define VANDREL_COMMANDS_CAEA_CAEA_COMMAND_H_

#include "component/api/iwsfev1.h"
#include "dbase/db.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "commands/caea/layer.h"

namespace vandrel::caea {

void RunCaea(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
             OutcomeReporter& reporter);

}  // namespace vandrel::caea

#endif  // VANDREL_COMMANDS_CAEA_CAEA_COMMAND_H_
