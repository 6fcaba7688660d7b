// The runs that talk to AFIP: "aut" authorises the selected vouchers,
// "cmp" looks up vouchers authorised earlier and records their CAE,
// "padron" tells what AFIP knows of a buyer (-doc, its CUIT).
//
// Each run reads the settings, works on the tables and the component the
// entry made, and reports through the reporter.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_RUNS_H_
#define VANDREL_COMMANDS_AFIP_RUNS_RUNS_H_

#include "component/api/iwsfev1.h"
#include "dbase/db.h"
#include "run/parameter_parser.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

void RunAuthorize(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
                  OutcomeReporter& reporter);
void RunQuery(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
              OutcomeReporter& reporter);
void RunPadron(const RunSettings& settings, const ParameterParser& parser, Iwsfev1* component);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_RUNS_H_
