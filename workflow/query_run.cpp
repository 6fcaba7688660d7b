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
  // Each voucher is looked up, and reported, under its own type and point
  // of sale: with rows of several types, the first row's would find
  // another voucher's CAE.
  for (selection.First(); !selection.Eof(); selection.Next()) {
    VoucherKey v = TakeVoucher(selection);
    bool found = wsfe.QueryVoucher(v.tipo, v.pos, v.nro);
    if (run.debug == 1) DumpExchange();
    if (!found) continue;
    std::string cae = wsfe.QueriedCae();
    std::string due = wsfe.QueriedCaeDue();
    ReportCae(v.tipo, v.pos, v.nro, cae, due);
  }
}
