// The "cmp" run: looks up at AFIP every selected voucher and records the
// CAE of those AFIP holds for the very sale the rows hold. A voucher AFIP
// does not hold is passed over; one AFIP holds for another sale ends the
// run with the difference, and its rows get no CAE.
#include <set>
#include <string>

#include "afip/facts.h"
#include "run/afip_error.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/export_run.h"
#include "commands/afip_runs/run_start.h"
#include "commands/afip_runs/runs.h"
#include "run/caea_warning.h"
#include "commands/afip_runs/voucher_request.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// The rows may have been changed after AFIP authorised the voucher, or
// hold a new sale under a number already used: either way AFIP's CAE is
// not theirs, and only a person can tell which.
std::string OtherSaleMessage(const std::string& cae, const std::string& differences) {
  return "La AFIP registra otra venta con este numero (" + differences + "): su CAE " + cae +
         " no se anota en FACT_E. Restaure las filas como se autorizaron, o de otro numero "
         "a esta venta.";
}

}  // namespace

void RunQuery(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
              OutcomeReporter& reporter) {
  DbQuery selection(tables);
  DbQuery work(tables);
  Wsfev1Proxy wsfe(component);
  RequestColumns columns(tables);
  WarnCaeaDeadline(settings);
  OpenVoucherSelection(settings, tables, selection, reporter);
  ExportRun exports(settings, tables, reporter);
  // Export vouchers log in to their own service: WSFEv1's login waits for
  // the first voucher that needs it.
  bool logged_in = false;
  // Each voucher is looked up, and reported, under its own type and point
  // of sale: with rows of several types, the first row's would find
  // another voucher's CAE.
  std::set<VoucherKey> taken;
  for (selection.First(); !selection.Eof(); selection.Next()) {
    VoucherKey v = TakeVoucher(selection, reporter);
    if (!taken.insert(v).second) continue;  // see OpenVoucherSelection
    if (afip::IsExport(v.tipo)) {
      exports.Query(v, work);
      continue;
    }
    if (!logged_in) LogIn(wsfe, settings, v);
    logged_in = true;
    bool found = wsfe.QueryVoucher(v.tipo, v.pos, v.nro);
    reporter.DumpExchangeWhenDebugging();
    if (!found) {
      // Only "AFIP holds no such voucher" is passed over; any other refusal
      // (a wrong CUIT, an expired ticket) would otherwise look like an
      // empty answer.
      if (wsfe.ErrorCode() == afip::kNoneFound) continue;
      RaiseRefusal(wsfe, v);
    }
    SaleRecord rows = ReadVoucherRows(columns, v, selection, work).sale;
    SaleRecord afip = RecordedSale(wsfe);
    std::string differences = SaleDifferences(rows, afip);
    if (!differences.empty())
      throw EAfipError(v.tipo, v.pos, v.nro, OtherSaleMessage(wsfe.QueriedCae(), differences));
    std::string cae = wsfe.QueriedCae();
    std::string due = wsfe.QueriedCaeDue();
    // The QR code carries the sale as AFIP's record holds it.
    reporter.ReportCae(v.tipo, v.pos, v.nro, cae, due, afip);
  }
}

}  // namespace vandrel::afip_runs
