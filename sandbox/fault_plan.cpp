/*
 * Gathers the faults that match one operation and call number into a single plan. Delays pile up
 * in the order given, of the faults that replace serving the strongest wins in any order, and of
 * those that spoil the answer the first one stays.
 */
#include "sandbox/fault_plan.h"

namespace sbx {

CallFaults faults_for_call(const std::vector<FaultSpec>& faults, const std::string& operation,
                           long long n) {
  using Kind = FaultSpec::Kind;
  CallFaults out;
  for (const FaultSpec& f : faults) {
    if (f.operation != operation || f.call != n) continue;
    switch (f.kind) {
      case Kind::kDelay: out.delays_ms.push_back(f.delay_ms); break;
      case Kind::kDrop:  // wins over the other two
        out.unserved = Kind::kDrop;
        break;
      case Kind::kReset:
        if (out.unserved != Kind::kDrop) out.unserved = Kind::kReset;
        break;
      case Kind::kHttp500:
        if (!out.unserved) out.unserved = Kind::kHttp500;
        break;
      case Kind::kLoseAnswer:
      case Kind::kGarbage:
        if (!out.spoiled) out.spoiled = f.kind;
        break;
      case Kind::kLoseAfter:
        // The limit is set together with the kind, so a later kLoseAfter cannot change the limit
        // of the one already chosen.
        if (!out.spoiled) {
          out.spoiled = f.kind;
          out.detail_limit = f.details;
        }
        break;
    }
  }
  return out;
}

}  // namespace sbx
