// The "diag" command: checks, in order, what a shop needs before its first
// CAE, and prints one line per check: OK, or what is wrong and what to do.
//   1. the component can be made (it is registered) and works;
//   2. the certificate and key: present, readable, a pair, of the CUIT
//      given, within their dates;
//   3. the computer's clock against the time WSAA answers with;
//   4. WSFEv1 answers (FEDummy);
//   5. a login is granted, or the kept ticket still serves;
//   6. fact_e's points of sale are enabled for the web services, and the
//      contingency ones (VANDREL_PTOVTA_CAEA) for CAEA;
//   7. per type and point of sale of fact_e, AFIP's last authorised number
//      beside the table's next one (not on a contingency point of sale).
// It runs against homologation or production as "aut" would (-modo), and
// writes nothing into the tables. A failing check does not hide the ones
// after it; those that depend on it say they were not checked.
//
// Dispatched before the component is created, since a new
// shop may not have registered it yet: it makes the component itself.
#ifndef VANDREL_COMMANDS_DIAGNOSIS_DIAGNOSIS_H_
#define VANDREL_COMMANDS_DIAGNOSIS_DIAGNOSIS_H_

#include "commands/diagnosis/afip_checks.h"
#include "dbase/db.h"
#include "run/settings.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

void RunDiagnosis(const RunSettings& settings, DbConnection& tables,
                  const ComponentFactory& create);

}  // namespace vandrel::diagnosis

#endif  // VANDREL_COMMANDS_DIAGNOSIS_DIAGNOSIS_H_
