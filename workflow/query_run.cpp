// The "cmp" run: looks up at AFIP every selected voucher and records the
// CAE of those AFIP holds. A voucher AFIP does not hold is passed over.
#include <string>

#include "frontend/report.h"
#include "frontend/run_context.h"
#include "workflow/run_start.h"
#include "workflow/runs.h"

void RunQuery() {
  RunContext& run = Run();
  TQuery selection(*run.connection);
  Wsfev1Proxy wsfe(run.component.Get());
  OpenVoucherSelection(selection);
  LogIn(wsfe, selection);
  // Type and point of sale stay those of the first row for the whole run;
  // only the number follows the walk.
  for (selection.First(); !selection.Eof(); selection.Next()) {
    run.nro = selection.FieldByName("nro").AsInteger();
    bool found = wsfe.QueryVoucher(run.tipo, run.pos, run.nro);
    if (run.debug == 1) DumpExchange();
    if (!found) continue;
    std::string cae = wsfe.QueriedCae();
    std::string due = wsfe.QueriedCaeDue();
    ReportCae(run.tipo, run.pos, run.nro, cae, due);
  }
}
