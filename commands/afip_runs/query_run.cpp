// The "cmp" run: looks up at AFIP every selected voucher and records the
// CAE of those AFIP holds. A voucher AFIP does not hold is passed over.
#include <string>

#include "run_context/afip_error.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/run_start.h"
#include "commands/afip_runs/runs.h"

void RunQuery(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
              OutcomeReporter& reporter) {
  DbQuery selection(tables);
  Wsfev1Proxy wsfe(component);
  OpenVoucherSelection(settings, tables, selection, reporter);
  LogIn(wsfe, settings, reporter.VoucherAtHand());
  // Each voucher is looked up, and reported, under its own type and point
  // of sale: with rows of several types, the first row's would find
  // another voucher's CAE.
  for (selection.First(); !selection.Eof(); selection.Next()) {
    VoucherKey v = TakeVoucher(selection, reporter);
    bool found = wsfe.QueryVoucher(v.tipo, v.pos, v.nro);
    reporter.DumpExchangeWhenDebugging();
    if (!found) {
      // Only "AFIP holds no such voucher" is passed over; any other refusal
      // (a wrong CUIT, an expired ticket) would otherwise look like an
      // empty answer.
      if (wsfe.ErrorCode() == kNotFoundCode) continue;
      throw EAfipError(v.tipo, v.pos, v.nro, wsfe.ErrorDescription());
    }
    std::string cae = wsfe.QueriedCae();
    std::string due = wsfe.QueriedCaeDue();
    // The QR code carries the sale as AFIP's record holds it.
    reporter.ReportCae(v.tipo, v.pos, v.nro, cae, due, SaleOfRecord(QueriedSale(wsfe)));
  }
}
