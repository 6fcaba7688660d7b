// The "aut" run: every selected voucher becomes one request to AFIP, and
// every answer ends in a recorded CAE or in an EAfipError for that voucher.
#include <string>

#include "run_context/afip_error.h"
#include "commands/afip_runs/afip_record.h"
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
void SendVoucher(Wsfev1Proxy& wsfe, const VoucherKey& v, const SentVoucher& sale,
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

}  // namespace

void RunAuthorize(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
                  OutcomeReporter& reporter) {
  DbQuery selection(tables);
  DbQuery work(tables);
  Wsfev1Proxy wsfe(component);
  RequestColumns columns(tables);
  AfipQuotes quotes(settings.ansi_code_page);
  OpenVoucherSelection(settings, tables, selection, reporter);
  LogIn(wsfe, settings, reporter.VoucherAtHand());
  for (selection.First(); !selection.Eof(); selection.Next()) {
    VoucherKey voucher = TakeVoucher(selection, reporter);
    SentVoucher sale = BuildRequest(wsfe, columns, quotes, voucher, selection, work);
    // A voucher that already holds a CAE (a batch run again) is looked up,
    // never sent into a refusal for its taken number; one whose CAE stands
    // in the journal (granted, but kept from the rows) is not sent either.
    std::string recorded = RecordedCae(work, voucher);
    if (!recorded.empty())
      ConfirmRecorded(wsfe, voucher, sale, recorded, reporter);
    else if (!reporter.CompleteFromJournal(voucher, sale))
      SendVoucher(wsfe, voucher, sale, reporter);
  }
}
