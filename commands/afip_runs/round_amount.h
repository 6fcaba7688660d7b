// Amounts go to AFIP with two decimals, halves away from zero: AFIP checks
// the sums the way the old system rounded them, not with banker's rounding.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_ROUND_AMOUNT_H_
#define VANDREL_COMMANDS_AFIP_RUNS_ROUND_AMOUNT_H_

double RoundAmount(double x);

#endif  // VANDREL_COMMANDS_AFIP_RUNS_ROUND_AMOUNT_H_
