// Vouchers sent to AFIP together: those that follow one another in the
// selection's order, share type and point of sale and carry consecutive
// numbers go in one FECAESolicitar, up to the run's limit. AFIP takes a
// batch's details in order, each against the numbers it held when it came
// to it: every CAE of an answer is recorded first, then each refused
// voucher is told why, against AFIP's numbers before the batch and the
// grants that came before it, never those after it.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_BATCH_H_
#define VANDREL_COMMANDS_AFIP_RUNS_BATCH_H_

#include <cstdint>
#include <vector>

#include "component/proxy/wsfev1_proxy.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "commands/afip_runs/kept_limit.h"
#include "commands/afip_runs/voucher_request.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

struct BatchVoucher {
  VoucherKey key;
  VoucherRows rows;
};

// The limit of a run: VANDREL_LOTE when set, else the one kept today
// (kept_limit.h), else FECompTotXRequest's answer, asked once and only
// when a batch of more than one voucher is at hand; 1 when AFIP does not
// tell.
class BatchLimit {
 public:
  explicit BatchLimit(const RunSettings& settings);
  int32_t Get(Wsfev1Proxy& wsfe);
  // The limit when known without asking; 0 otherwise.
  int32_t Known() const { return limit_; }
  // AFIP refused a batch as too large: a limit kept from an earlier run
  // is asked for again. True when that gave another limit to send by.
  bool AskAgain(Wsfev1Proxy& wsfe);

 private:
  int32_t Ask(Wsfev1Proxy& wsfe);

  KeptLimit kept_;
  int32_t limit_;  // 0 until known
  bool from_kept_ = false;
};

// Vouchers gathered per type and point of sale, each series in number
// order, so that series selected interleaved (an A and a B with the same
// numbers) still share their requests.
class VoucherBatch {
 public:
  // `limit` is the run's: informing the CAEA vouchers after the run's own
  // sends as many per request, asking AFIP no second time.
  VoucherBatch(Wsfev1Proxy& wsfe, BatchLimit& limit, OutcomeReporter& reporter)
      : wsfe_(wsfe), limit_(limit), reporter_(reporter) {}

  // Adds the voucher, sending the vouchers gathered before when it cannot
  // join its series, and once its series is full.
  void Add(const VoucherKey& key, VoucherRows rows);
  // Sends what is gathered, if anything: before any voucher that is not
  // sent (one refused before sending, one whose CAE stands), and at the
  // end of the run, so that outcomes keep the selection's order.
  void Send();

 private:
  using Series = std::vector<BatchVoucher>;
  Series* SeriesOf(const VoucherKey& key);

  Wsfev1Proxy& wsfe_;
  BatchLimit& limit_;
  OutcomeReporter& reporter_;
  std::vector<Series> open_;       // in the order of their first voucher
  std::vector<VoucherKey> order_;  // every voucher gathered, as selected
};

// Sends `batch` (one type and point of sale, consecutive numbers) and
// settles every voucher in it: its CAE recorded, or an EAfipError for the
// first that gets none. A batch of one goes as a voucher always went.
void SendBatch(Wsfev1Proxy& wsfe, const std::vector<BatchVoucher>& batch, BatchLimit& limit,
               OutcomeReporter& reporter);

// Sends several series, one request after another, and tells their
// outcomes in `order`, the selection's, once all are sent: each CAE is
// journaled as its answer comes. After a failure, only the vouchers
// selected before the failing one are still sent; the failure is raised
// last.
void SendSeries(Wsfev1Proxy& wsfe, const std::vector<std::vector<BatchVoucher>>& series,
                const std::vector<VoucherKey>& order, BatchLimit& limit, OutcomeReporter& reporter);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_BATCH_H_
