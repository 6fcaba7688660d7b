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
#include "commands/afip_runs/voucher_request.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

struct BatchVoucher {
  VoucherKey key;
  VoucherRows rows;
};

// The limit of a run: VANDREL_LOTE when set, else FECompTotXRequest's
// answer, asked once and only when a batch of more than one voucher is at
// hand; 1 when AFIP does not tell.
class BatchLimit {
 public:
  explicit BatchLimit(const RunSettings& settings) : limit_(settings.batch_limit) {}
  int32_t Get(Wsfev1Proxy& wsfe);
  // The limit when known without asking; 0 otherwise.
  int32_t Known() const { return limit_; }

 private:
  int32_t limit_;  // 0 until known
};

class VoucherBatch {
 public:
  // `limit` is the run's: informing the CAEA vouchers after the run's own
  // sends as many per request, asking AFIP no second time.
  VoucherBatch(Wsfev1Proxy& wsfe, BatchLimit& limit, OutcomeReporter& reporter)
      : wsfe_(wsfe), limit_(limit), reporter_(reporter) {}

  // Adds the voucher, sending the vouchers gathered before when it cannot
  // join them, and the batch once it is full.
  void Add(const VoucherKey& key, VoucherRows rows);
  // Sends what is gathered, if anything: before any voucher that is not
  // sent (one refused before sending, one whose CAE stands), and at the
  // end of the run, so that outcomes keep the selection's order.
  void Send();

 private:
  bool Joins(const VoucherKey& key) const;

  Wsfev1Proxy& wsfe_;
  BatchLimit& limit_;
  OutcomeReporter& reporter_;
  std::vector<BatchVoucher> gathered_;
};

// Sends `batch` (one type and point of sale, consecutive numbers) and
// settles every voucher in it: its CAE recorded, or an EAfipError for the
// first that gets none. A batch of one goes as a voucher always went.
void SendBatch(Wsfev1Proxy& wsfe, const std::vector<BatchVoucher>& batch,
               OutcomeReporter& reporter);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_BATCH_H_
