// Amounts go to AFIP with two decimals, halves away from zero: AFIP checks
// the sums the way the old system rounded them, not with banker's rounding.
// AFIP holds a voucher's total to the sum of its parts as sent, so every
// part is rounded to the cent first and the total is the sum of the
// rounded parts: rounding a sum of unrounded parts can miss it by a cent.
#ifndef VANDREL_SALE_AMOUNTS_H_
#define VANDREL_SALE_AMOUNTS_H_

#include <vector>
#include "sale/layer.h"

namespace vandrel::sale {

double RoundAmount(double x);

// The sum of `parts`, each rounded with RoundAmount, added in whole cents
// so that no binary remainder moves the total by a cent.
double SumOfRoundedParts(const std::vector<double>& parts);

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_AMOUNTS_H_
