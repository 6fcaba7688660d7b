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

BatchLimit::BatchLimit(const RunSettings& settings)
    : kept_(settings), limit_(settings.batch_limit) {
  if (limit_ != 0) return;
  limit_ = kept_.Read();
  from_kept_ = limit_ != 0;
}

int32_t BatchLimit::Get(Wsfev1Proxy& wsfe) { return limit_ != 0 ? limit_ : Ask(wsfe); }

int32_t BatchLimit::Ask(Wsfev1Proxy& wsfe) {
  limit_ = 1;
  try {
    if (wsfe.VoucherLimit()) {
      limit_ = std::max<int32_t>(1, wsfe.VoucherLimitNumber());
      kept_.Keep(limit_);
    }
  } catch (const Exception&) {
    // One voucher per request is what AFIP always takes.
  }
  return limit_;
}

bool BatchLimit::AskAgain(Wsfev1Proxy& wsfe) {
  if (!from_kept_) return false;
  from_kept_ = false;
  const int32_t before = limit_;
  return Ask(wsfe) != before;
}

VoucherBatch::Series* VoucherBatch::SeriesOf(const VoucherKey& key) {
  for (Series& series : open_)
    if (series.back().key.tipo == key.tipo && series.back().key.pos == key.pos) return &series;
  return nullptr;
}

void VoucherBatch::Add(const VoucherKey& key, VoucherRows rows) {
  Series* series = GoesAlone(key.tipo) ? nullptr : SeriesOf(key);
  // The limit is asked for only once a second voucher could join.
  if (GoesAlone(key.tipo) ||
      (series != nullptr && (key.nro != series->back().key.nro + 1 ||
                             series->size() >= static_cast<size_t>(limit_.Get(wsfe_))))) {
    Send();
    series = nullptr;
  }
  if (series == nullptr) series = &open_.emplace_back();
  series->push_back(BatchVoucher{key, std::move(rows)});
  order_.push_back(key);
  // A batch known to be full goes at once: with a limit of 1, every
  // voucher is sent before the next one is read, as it always was.
  int32_t known = limit_.Known();
  if (GoesAlone(key.tipo) || (known != 0 && series->size() >= static_cast<size_t>(known))) Send();
}

void VoucherBatch::Send() {
  std::vector<Series> open;
  std::vector<VoucherKey> order;
  open.swap(open_);
  order.swap(order_);
  if (open.size() == 1) SendBatch(wsfe_, open.front(), limit_, reporter_);
  if (open.size() > 1) SendSeries(wsfe_, open, order, limit_, reporter_);
}

}  // namespace vandrel::afip_runs
