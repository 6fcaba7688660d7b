// The points of sale enabled for the web services (--pto-vta), as
// FEParamGetPtosVenta lists them. With none configured every point of sale
// is taken for CAE and CAEA alike, as the sandbox always did.
#ifndef VANDREL_SANDBOX_POINTS_H_
#define VANDREL_SANDBOX_POINTS_H_

#include <string>
#include <vector>

#include "sandbox/options.h"

namespace sbx {

// The sandbox's Err code for a point of sale not enabled for the emission
// asked (not listed for it, blocked, or closed).
const int kPointNotEnabled = 10005;

class Points {
 public:
  explicit Points(const std::vector<PointOfSale>& list) : list_(list) {}

  // Export points of sale (:fex) are WSFEXv1's and count for nothing here.
  bool configured() const;

  // The reason `number` may not be used on `today` (a day number) for CAE
  // or CAEA vouchers, or "" when it may.
  std::string refusal(long long number, bool caea, long long today) const;

  // FEParamGetPtosVenta's ResultGet content: one PtoVenta each.
  std::string xml() const;

 private:
  const std::vector<PointOfSale>& list_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_POINTS_H_
