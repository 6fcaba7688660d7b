// The "aut" run: every selected voucher becomes one request to AFIP, and
// every answer ends in a recorded CAE or in an EAfipError for that voucher.
#include <string>

#include "frontend/afip_error.h"
#include "frontend/report.h"
#include "frontend/run_context.h"
#include "workflow/afip_record.h"
#include "workflow/in_flight.h"
#include "workflow/rejection.h"
#include "workflow/run_start.h"
#include "workflow/runs.h"
#include "workflow/voucher_request.h"

namespace {

// Sends the assembled request and deals with the answer. A failure with no
// answer (RequestInFlight still set) is settled by asking AFIP; a failure
// after the answer arrived goes up unchanged, since asking again could only
// hide it.
void SendVoucher(Wsfev1Proxy& wsfe, const VoucherKey& v, const SentVoucher& sale) {
  bool RequestInFlight = false;
  try {
    RequestInFlight = true;
    bool answered = wsfe.Authorize(v.pos, v.tipo);
    RequestInFlight = false;
    if (Run().debug == 1) DumpExchange();
    if (answered && wsfe.ItemResult(0) == "A") {
      std::string cae = wsfe.ItemCae(0);
      std::string due = wsfe.ItemCaeDue(0);
      ReportCae(v.tipo, v.pos, v.nro, cae, due);
      return;
    }
    if (!answered) return RejectRefused(wsfe, v, sale);
    return RejectObserved(wsfe, v, sale);
  } catch (const EAfipError&) {
    throw;
  } catch (const Exception&) {
    if (!RequestInFlight) throw;
  }
  RecoverInFlight(wsfe, v, sale);
}

}  // namespace

void RunAuthorize() {
  TQuery selection(*Run().connection);
  TQuery work(*Run().connection);
  Wsfev1Proxy wsfe(Run().component.Get());
  OpenVoucherSelection(selection);
  LogIn(wsfe, selection);
  for (selection.First(); !selection.Eof(); selection.Next()) {
    VoucherKey voucher = TakeVoucher(selection);
    SentVoucher sale = BuildRequest(wsfe, voucher, selection, work);
    // A voucher that already holds a CAE (a batch run again) is looked up,
    // never sent into a refusal for its taken number.
    std::string recorded = RecordedCae(work, voucher);
    if (!recorded.empty())
      ConfirmRecorded(wsfe, voucher, sale, recorded);
    else
      SendVoucher(wsfe, voucher, sale);
  }
}
