/*
 * Looks up one small table in both directions, from a rate to its id and from an id to a label.
 */
#include "sale/vat_rates.h"

#include <cstdio>
#include "sale/layer.h"

namespace vandrel::sale {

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
    // Exact comparison works because each rate in the table has an exact binary form; `id` stays
    // untouched without a match.
    if (r.rate == rate) {
      *id = r.id;
      return true;
    }
  }
  return false;
}

std::string VatRateLabel(int32_t id) {
  if (id == 3) return "0 %";  // AFIP's id for 0 %, which the rows never send
  for (const VatRate& r : kVatRates) {
    if (r.id == id) {
      char text[16];
      std::snprintf(text, sizeof text, "%g %%", r.rate);
      return text;
    }
  }
  return "id " + std::to_string(id);
}

}  // namespace vandrel::sale
