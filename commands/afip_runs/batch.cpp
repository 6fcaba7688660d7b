#include "commands/afip_runs/batch.h"

#include <algorithm>
#include <utility>

#include "afip/facts.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// FCE vouchers go alone: the component refuses one whose buyer's
// condition it cannot tell before sending, and that refusal would then
// stand for the whole request.
bool GoesAlone(int32_t tipo) { return afip::IsFce(tipo); }

}  // namespace

int32_t BatchLimit::Get(Wsfev1Proxy& wsfe) {
  if (limit_ != 0) return limit_;
  limit_ = 1;
  try {
    if (wsfe.VoucherLimit()) limit_ = std::max<int32_t>(1, wsfe.VoucherLimitNumber());
  } catch (const Exception&) {
    // One voucher per request is what AFIP always takes.
  }
  return limit_;
}

bool VoucherBatch::Joins(const VoucherKey& key) const {
  const VoucherKey& last = gathered_.back().key;
  return key.tipo == last.tipo && key.pos == last.pos && key.nro == last.nro + 1 &&
         !GoesAlone(key.tipo);
}

void VoucherBatch::Add(const VoucherKey& key, VoucherRows rows) {
  // The limit is asked for only once a second voucher could join.
  if (!gathered_.empty() &&
      (!Joins(key) || gathered_.size() >= static_cast<size_t>(limit_.Get(wsfe_))))
    Send();
  gathered_.push_back(BatchVoucher{key, std::move(rows)});
  // A batch known to be full goes at once: with a limit of 1, every
  // voucher is sent before the next one is read, as it always was.
  int32_t known = limit_.Known();
  if (GoesAlone(key.tipo) || (known != 0 && gathered_.size() >= static_cast<size_t>(known))) Send();
}

void VoucherBatch::Send() {
  if (gathered_.empty()) return;
  std::vector<BatchVoucher> batch;
  batch.swap(gathered_);
  SendBatch(wsfe_, batch, reporter_);
}

}  // namespace vandrel::afip_runs
