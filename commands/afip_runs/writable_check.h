// Before a run sends anything, what it will write must be writable: a CAE
// AFIP grants has to reach fact_e whole, and a table that cannot take it
// (memo fields, a read-only file, a cae column too narrow for a CAE) is
// found out now rather than after the grant.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_WRITABLE_CHECK_H_
#define VANDREL_COMMANDS_AFIP_RUNS_WRITABLE_CHECK_H_

#include "dbase/db.h"
#include "run/settings.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// Raises Exception, in words that say what to do and that nothing was
// sent, when fact_e cannot be written, lacks a column the run writes (cae,
// vto, error), has one too narrow for its value, or when the program's
// folder (which receives the QR images beside the tables) cannot be
// written.
void RefuseWhatCannotBeWritten(const RunSettings& settings, DbConnection& tables);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_WRITABLE_CHECK_H_
