// The "aut" run: the selected vouchers go to AFIP in batches (batch.h),
// and every voucher ends in a recorded CAE or in an EAfipError for it.
#include <set>
#include <string>
#include <utility>

#include "run_context/afip_error.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/batch.h"
#include "commands/afip_runs/run_start.h"
#include "commands/afip_runs/runs.h"
#include "commands/afip_runs/voucher_request.h"

void RunAuthorize(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
                  OutcomeReporter& reporter) {
  DbQuery selection(tables);
  DbQuery work(tables);
  Wsfev1Proxy wsfe(component);
  RequestColumns columns(tables);
  AfipQuotes quotes(settings.ansi_code_page);
  OpenVoucherSelection(settings, tables, selection, reporter);
  LogIn(wsfe, settings, reporter.VoucherAtHand());
  std::set<VoucherKey> taken;
  VoucherBatch batch(wsfe, settings, reporter);
  for (selection.First(); !selection.Eof(); selection.Next()) {
    VoucherKey voucher = TakeVoucher(selection, reporter);
    if (!taken.insert(voucher).second) continue;  // see OpenVoucherSelection
    VoucherRows rows;
    std::string recorded;
    try {
      rows = PrepareRequest(wsfe, columns, quotes, voucher, selection, work);
      recorded = RecordedCae(work, voucher);
    } catch (...) {
      batch.Send();  // the vouchers before this one come first
      throw;
    }
    const SaleRecord& sale = rows.sale;
    // A voucher that already holds a CAE (a batch run again) is never sent
    // into a refusal for its taken number: the journal's line of it
    // confirms it, else AFIP is asked. One whose CAE stands in the journal
    // (granted, but kept from the rows) is not sent either.
    if (recorded.empty() && !reporter.InJournal(voucher, sale)) {
      batch.Add(voucher, std::move(rows));
      continue;
    }
    batch.Send();
    reporter.SetVoucherAtHand(voucher);
    // Assembled though not sent, as it always was: the component sees the
    // calls of a run one by one.
    AddToRequest(wsfe, voucher, rows, false);
    if (recorded.empty())
      reporter.CompleteFromJournal(voucher, sale);
    else if (!reporter.ConfirmFromJournal(voucher, sale, recorded))
      ConfirmRecorded(wsfe, voucher, sale, recorded, reporter);
  }
  batch.Send();
}
