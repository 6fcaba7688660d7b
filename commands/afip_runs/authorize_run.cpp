// The "aut" run: every selected voucher becomes one request to AFIP, and
// every answer ends in a recorded CAE or in an EAfipError for that voucher.
#include <set>
#include <string>

#include "run_context/afip_error.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/contingency_run.h"
#include "commands/afip_runs/in_flight.h"
#include "commands/afip_runs/rejection.h"
#include "commands/afip_runs/run_start.h"
#include "commands/afip_runs/runs.h"
#include "commands/afip_runs/voucher_request.h"

namespace {

// Sends the assembled request and deals with the answer. A failure with no
// answer (the request still in flight) is settled by asking AFIP; a failure
// after the answer arrived goes up unchanged, since asking again could only
// hide it.
void SendVoucher(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                 OutcomeReporter& reporter) {
  bool in_flight = false;
  try {
    in_flight = true;
    bool answered = wsfe.Authorize(v.pos, v.tipo);
    in_flight = false;
    reporter.DumpExchangeWhenDebugging();
    if (answered && wsfe.ItemResult(0) == "A") {
      std::string cae = wsfe.ItemCae(0);
      std::string due = wsfe.ItemCaeDue(0);
      reporter.ReportCae(v.tipo, v.pos, v.nro, cae, due, sale);
      return;
    }
    if (!answered) return RejectRefused(wsfe, v, sale, reporter);
    return RejectObserved(wsfe, v, sale, reporter);
  } catch (const EAfipError&) {
    throw;
  } catch (const Exception&) {
    if (!in_flight) throw;
  }
  RecoverInFlight(wsfe, v, sale, reporter);
}

void AuthorizeOne(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                  const VoucherKey& voucher, DbQuery& selection, DbQuery& work,
                  OutcomeReporter& reporter);

}  // namespace

void RunAuthorize(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
                  OutcomeReporter& reporter) {
  DbQuery selection(tables);
  DbQuery work(tables);
  Wsfev1Proxy wsfe(component);
  RequestColumns columns(tables);
  AfipQuotes quotes(settings.ansi_code_page);
  OpenVoucherSelection(settings, tables, selection, reporter);
  // Vouchers on contingency points of sale need no AFIP: the login waits
  // for the first voucher that does, and a failed one stops only the CAE
  // vouchers after it (ContingencyRun).
  ContingencyRun contingency(settings, reporter);
  std::set<VoucherKey> taken;
  for (selection.First(); !selection.Eof(); selection.Next()) {
    VoucherKey voucher = TakeVoucher(selection, reporter);
    if (!taken.insert(voucher).second) continue;  // see OpenVoucherSelection
    if (contingency.Issued(wsfe, columns, quotes, voucher, selection, work)) continue;
    if (contingency.Failed()) continue;
    try {
      contingency.LogInOnce(wsfe, voucher);
      AuthorizeOne(wsfe, columns, quotes, voucher, selection, work, reporter);
    } catch (...) {
      contingency.Hold(voucher, std::current_exception());
    }
  }
  contingency.Finish(wsfe);
}

namespace {

void AuthorizeOne(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                const VoucherKey& voucher, DbQuery& selection, DbQuery& work,
                OutcomeReporter& reporter) {
  SaleRecord sale = BuildRequest(wsfe, columns, quotes, voucher, selection, work);
  // A voucher that already holds a CAE (a batch run again) is looked up,
  // never sent into a refusal for its taken number; one whose CAE stands
  // in the journal (granted, but kept from the rows) is not sent either.
  std::string recorded = RecordedCae(work, voucher);
  if (!recorded.empty())
    ConfirmRecorded(wsfe, voucher, sale, recorded, reporter);
  else if (!reporter.CompleteFromJournal(voucher, sale))
    SendVoucher(wsfe, voucher, sale, reporter);
}

}  // namespace
