/*
 * Scales to cents, adds a half by sign, truncates: -0.125 gives -0.13.
 */
#include "commands/afip_runs/round_amount.h"

#include <cmath>

double RoundAmount(double x) {
  double y = x * 100;
  double whole = y >= 0 ? std::trunc(y + 0.5) : std::trunc(y - 0.5);
  return whole / 100;
}
