// Interleaved series: each goes in its own requests, and their outcomes
// are told as the vouchers were selected.
#include <algorithm>
#include <exception>

#include "commands/afip_runs/batch.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

using Batch = std::vector<BatchVoucher>;

size_t Position(const std::vector<VoucherKey>& order, const VoucherKey& voucher) {
  return static_cast<size_t>(std::find(order.begin(), order.end(), voucher) - order.begin());
}

// The vouchers of `series` selected before position `end`: a run ends at
// its first failure, as one voucher after another would have.
Batch SelectedBefore(const Batch& series, const std::vector<VoucherKey>& order, size_t end) {
  Batch before;
  for (const BatchVoucher& v : series)
    if (Position(order, v.key) < end) before.push_back(v);
  return before;
}

}  // namespace

void SendSeries(Wsfev1Proxy& wsfe, const std::vector<Batch>& series,
                const std::vector<VoucherKey>& order, BatchLimit& limit,
                OutcomeReporter& reporter) {
  reporter.HoldRecords();
  std::exception_ptr failure;
  VoucherKey failed_at;
  size_t end = order.size();
  for (const Batch& each : series) {
    const Batch batch = SelectedBefore(each, order, end);
    if (batch.empty()) continue;
    try {
      SendBatch(wsfe, batch, limit, reporter);
    } catch (...) {
      failure = std::current_exception();
      failed_at = reporter.VoucherAtHand();
      end = std::min(end, Position(order, failed_at));
    }
  }
  std::exception_ptr untold = reporter.TellHeld(order);
  if (failure) {
    reporter.SetVoucherAtHand(failed_at);
    std::rethrow_exception(failure);
  }
  if (untold) std::rethrow_exception(untold);
}

}  // namespace vandrel::afip_runs
