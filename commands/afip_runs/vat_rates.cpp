/*
 * Finds a rate by exact comparison in a small table; without a match, `*id` is left untouched.
 */
#include "commands/afip_runs/vat_rates.h"

namespace {

struct VatRate {
  double rate;
  int32_t id;
};

const VatRate kVatRates[] = {
    {10.5, 4}, {21, 5}, {27, 6}, {5, 8}, {2.5, 9},
};

}  // namespace

bool VatIdForRate(double rate, int32_t* id) {
  for (const VatRate& r : kVatRates) {
    if (r.rate == rate) {
      *id = r.id;
      return true;
    }
  }
  return false;
}
