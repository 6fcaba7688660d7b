// The VAT rates AFIP accepts, by the percentage kept in fact_e.iva.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_VAT_RATES_H_
#define VANDREL_COMMANDS_AFIP_RUNS_VAT_RATES_H_

#include <cstdint>

// True with AFIP's identifier for `rate` (exact match), false for a rate
// AFIP does not know.
bool VatIdForRate(double rate, int32_t* id);

#endif  // VANDREL_COMMANDS_AFIP_RUNS_VAT_RATES_H_
