// The VAT rates AFIP accepts, by the percentage kept in fact_e.iva.
#ifndef VANDREL_SALE_VAT_RATES_H_
#define VANDREL_SALE_VAT_RATES_H_

#include <cstdint>
#include <string>
#include "sale/layer.h"

namespace vandrel::sale {

// True with AFIP's identifier for `rate` (exact match), false for a rate
// AFIP does not know.
bool VatIdForRate(double rate, int32_t* id);

// "21 %" for AFIP's identifier of a rate; "id N" for one it is not.
std::string VatRateLabel(int32_t id);

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_VAT_RATES_H_
