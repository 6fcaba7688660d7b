// Grants held while several batches are sent, told in the selection's
// order once all are.
#include "run/reporter.h"
#include "run/layer.h"

namespace vandrel::run {

std::exception_ptr OutcomeReporter::TellHeld(const std::vector<VoucherKey>& order) {
  holding_ = false;
  std::map<VoucherKey, HeldRecord> held;
  held.swap(held_);
  std::exception_ptr first_failure;
  auto tell = [&](const VoucherKey& voucher, const HeldRecord& r) {
    try {
      SetVoucherAtHand(voucher);
      RecordCae(voucher, r.cae, r.due, r.sale, r.journaled, r.anticipated, r.source);
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  };
  for (const VoucherKey& voucher : order) {
    auto it = held.find(voucher);
    if (it == held.end()) continue;
    tell(voucher, it->second);
    held.erase(it);
  }
  for (const auto& [voucher, record] : held) tell(voucher, record);
  return first_failure;
}

}  // namespace vandrel::run
