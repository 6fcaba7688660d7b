// Which of the command line's faults act on one call. Only the Nth call of
// the operation a fault names is touched; the others are served as asked.
#ifndef VANDREL_SANDBOX_FAULT_PLAN_H_
#define VANDREL_SANDBOX_FAULT_PLAN_H_

#include <optional>
#include <string>
#include <vector>

#include "sandbox/options.h"

namespace sbx {

struct CallFaults {
  std::vector<int> delays_ms;  // waited in turn before anything else
  // Instead of serving: kDrop, else kReset, else kHttp500.
  std::optional<FaultSpec::Kind> unserved;
  // After serving, so the state has changed: kLoseAnswer, kLoseAfter or
  // kGarbage, the first of them given on the command line.
  std::optional<FaultSpec::Kind> spoiled;
  long long detail_limit = -1;  // kLoseAfter: details processed; -1 all
};

CallFaults faults_for_call(const std::vector<FaultSpec>& faults, const std::string& operation,
                           long long n);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_FAULT_PLAN_H_
