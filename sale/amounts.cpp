/*
 * Rounds amounts to cents and totals them as whole numbers of cents.
 */
#include "sale/amounts.h"

#include <cmath>
#include <cstdint>
#include "sale/layer.h"

namespace vandrel::sale {

double RoundAmount(double x) {
  double y = x * 100;
  // 0.125 becomes 12.5, then 13, so 0.13; -0.125 gives -0.13.
  double whole = y >= 0 ? std::trunc(y + 0.5) : std::trunc(y - 0.5);
  return whole / 100;
}

double SumOfRoundedParts(const std::vector<double>& parts) {
  int64_t cents = 0;
  // llround restores the whole cent that dividing by 100 may blur; two parts of 0.125 total 0.26.
  for (double part : parts) cents += std::llround(RoundAmount(part) * 100);
  return static_cast<double>(cents) / 100;
}

}  // namespace vandrel::sale
