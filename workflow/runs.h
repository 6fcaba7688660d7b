// The two runs that talk to AFIP: "aut" authorises the selected vouchers,
// "cmp" looks up vouchers authorised earlier and records their CAE.
//
// A command layer: it may use run/, component/ and platform/, never
// frontend/. Each run reads the settings and reports through the reporter,
// whose connection and component it uses.
#ifndef VANDREL_WORKFLOW_RUNS_H_
#define VANDREL_WORKFLOW_RUNS_H_

#include "run/reporter.h"
#include "run/settings.h"

void RunAuthorize(const RunSettings& settings, OutcomeReporter& reporter);
void RunQuery(const RunSettings& settings, OutcomeReporter& reporter);

#endif  // VANDREL_WORKFLOW_RUNS_H_
