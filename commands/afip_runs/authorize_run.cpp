// The "aut" run: vouchers on contingency points of sale are issued under a
// CAEA (contingency_run.h), the others go to AFIP in batches (batch.h),
// and every voucher ends in a recorded code or in an EAfipError for it.
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "afip/facts.h"
#include "run/afip_error.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/batch.h"
#include "commands/afip_runs/buyer_conditions.h"
#include "commands/afip_runs/contingency_run.h"
#include "commands/afip_runs/export_run.h"
#include "commands/afip_runs/rejection.h"
#include "commands/afip_runs/run_start.h"
#include "commands/afip_runs/runs.h"
#include "commands/afip_runs/voucher_request.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// The vouchers gathered are sent; a failure is held as the contingency
// run holds any CAE voucher's, so the contingency vouchers after it are
// still issued.
void SendHeld(VoucherBatch& batch, ContingencyRun& contingency, OutcomeReporter& reporter) {
  try {
    batch.Send();
  } catch (...) {
    contingency.Hold(reporter.VoucherAtHand(), std::current_exception());
  }
}

// Export vouchers go to WSFEXv1 one by one, after what is gathered
// before them, and not after a CAE voucher's failure.
void AuthorizeExport(ExportRun& exports, const VoucherKey& voucher, DbQuery& work,
                     VoucherBatch& batch, ContingencyRun& contingency, OutcomeReporter& reporter) {
  SendHeld(batch, contingency, reporter);
  if (contingency.Failed()) return;
  try {
    exports.Authorize(voucher, work);
  } catch (...) {
    contingency.Hold(voucher, std::current_exception());
  }
}

// A voucher's number held at AFIP by another sale, as the journal knows
// it: refused before sending, naming that sale.
[[noreturn]] void RefuseOtherSale(const VoucherKey& v, const SaleRecord& sale,
                                  const JournalEntry& granted) {
  throw EAfipError(v.tipo, v.pos, v.nro,
                   TakenNumberMessage(v.nro, granted.code, granted.sale.total, granted.time,
                                      kJournalName, SaleDifferences(sale, granted.sale)));
}

// A voucher that needs AFIP: gathered into the batch, or, when it is not
// to be sent, settled at once after the vouchers gathered before it.
// `log_in` is called before anything of it asks AFIP.
void AuthorizeOne(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                  BuyerConditions& buyers, const VoucherKey& voucher, DbQuery& selection,
                  DbQuery& work, VoucherBatch& batch, OutcomeReporter& reporter,
                  const std::function<void()>& log_in) {
  VoucherRows rows;
  std::string recorded;
  try {
    rows = PrepareRequest(wsfe, columns, quotes, voucher, selection, work);
    buyers.Fill(&rows);
    recorded = RecordedCae(work, voucher);
  } catch (...) {
    batch.Send();  // the vouchers before this one come first
    throw;
  }
  const SaleRecord& sale = rows.sale;
  // A voucher that already holds a CAE (a batch run again) is never sent
  // into a refusal for its taken number: the journal's line of it
  // confirms it, else AFIP is asked. One whose CAE stands in the journal
  // (granted, but kept from the rows) is not sent either, nor one whose
  // number the journal holds for another sale.
  if (recorded.empty() && !reporter.InJournal(voucher, sale)) {
    std::optional<JournalEntry> other = reporter.OtherSaleInJournal(voucher, sale);
    if (other) {
      batch.Send();
      RefuseOtherSale(voucher, sale, *other);
    }
    log_in();
    batch.Add(voucher, std::move(rows));
    return;
  }
  batch.Send();
  reporter.SetVoucherAtHand(voucher);
  // Assembled though not sent, as it always was: the component sees the
  // calls of a run one by one.
  AddToRequest(wsfe, voucher, rows, false);
  if (recorded.empty()) {
    reporter.CompleteFromJournal(voucher, sale);
  } else if (!reporter.ConfirmFromJournal(voucher, sale, recorded)) {
    log_in();
    ConfirmRecorded(wsfe, voucher, sale, recorded, reporter);
  }
}

}  // namespace

void RunAuthorize(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
                  OutcomeReporter& reporter) {
  DbQuery selection(tables);
  DbQuery work(tables);
  Wsfev1Proxy wsfe(component);
  RequestColumns columns(tables);
  AfipQuotes quotes(settings.ansi_code_page);
  BuyerConditions buyers(settings, wsfe);
  OpenVoucherSelection(settings, tables, selection, reporter);
  // Vouchers on contingency points of sale need no AFIP: the login waits
  // for the first voucher that does, and a failed one stops only the CAE
  // vouchers after it (ContingencyRun).
  ContingencyRun contingency(settings, reporter);
  std::set<VoucherKey> taken;
  BatchLimit limit(settings);
  VoucherBatch batch(wsfe, limit, reporter);
  ExportRun exports(settings, tables, reporter);
  // The login waits for the first voucher that needs AFIP: vouchers that
  // stand confirmed in their rows and the journal are told without it.
  VoucherKey voucher;
  auto log_in = [&] { contingency.LogInOnce(wsfe, voucher); };
  quotes.BeforeAsking(log_in);
  for (selection.First(); !selection.Eof(); selection.Next()) {
    voucher = TakeVoucher(selection, reporter);
    if (!taken.insert(voucher).second) continue;  // see OpenVoucherSelection
    if (afip::IsExport(voucher.tipo)) {
      AuthorizeExport(exports, voucher, work, batch, contingency, reporter);
      continue;
    }
    // Outcomes keep the selection's order: what is gathered goes first.
    if (settings.IsCaeaPoint(voucher.pos)) SendHeld(batch, contingency, reporter);
    if (contingency.Issued(wsfe, columns, voucher, selection, work)) continue;
    if (contingency.Failed()) continue;
    try {
      AuthorizeOne(wsfe, columns, quotes, buyers, voucher, selection, work, batch, reporter,
                   log_in);
    } catch (...) {
      contingency.Hold(voucher, std::current_exception());
    }
  }
  if (!contingency.Failed()) SendHeld(batch, contingency, reporter);
  contingency.Finish(wsfe, limit);
}

}  // namespace vandrel::afip_runs
