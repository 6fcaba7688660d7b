// diag's checks of export vouchers (types 19 to 21), made only when fact_e
// holds some: WSFEXv1 up (FEXDummy), the login for service "wsfex", the
// export points of sale AFIP lists (FEXGetPARAM_PtoVenta), and each export
// series' numbering (FEXGetLast_CMP). Each prints its line; none raises.
#ifndef VANDREL_COMMANDS_DIAGNOSIS_EXPORT_CHECKS_H_
#define VANDREL_COMMANDS_DIAGNOSIS_EXPORT_CHECKS_H_

#include <vector>

#include "commands/diagnosis/check_line.h"
#include "commands/diagnosis/table_checks.h"
#include "run/settings.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

// `series` are fact_e's export series.
void CheckExports(const RunSettings& settings, const std::vector<TableSeries>& series,
                  CheckReport& report);

}  // namespace vandrel::diagnosis

#endif  // VANDREL_COMMANDS_DIAGNOSIS_EXPORT_CHECKS_H_
