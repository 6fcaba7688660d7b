// Numbers as AFIP reads them: "." as decimal separator whatever the user's
// locale, amounts with exactly two decimals, identifiers as whole numbers.
#ifndef QORBIX_WSFE_AMOUNT_H_
#define QORBIX_WSFE_AMOUNT_H_

#include <cstdint>
#include <string>

namespace qorbix {

// The amount in cents, rounded as it is printed with two decimals, so that
// a sum of cents always equals the sum of the printed amounts.
int64_t AmountCents(double amount);

// "1234.50", "-0.13", "0.00" (never "-0.00").
std::string FormatCents(int64_t cents);
std::string FormatAmount(double amount);

// A whole number as digits: document numbers, voucher numbers, CUITs.
std::string FormatWhole(double value);

// The shortest text that reads back as `value` ("1", "1.25").
std::string FormatDecimal(double value);

}  // namespace qorbix

#endif  // QORBIX_WSFE_AMOUNT_H_
