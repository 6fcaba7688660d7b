/*
 * Turns doubles into text, taking amounts through whole cents so that printing and adding share
 * one rounding. NaN and infinity come out as zero.
 */
#include "qorbix/wsfe/amount.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qorbix {

int64_t AmountCents(double amount) {
  if (!std::isfinite(amount)) return 0;
  // to_chars rounds the exact binary value, as printf would in the C locale,
  // but never looks at the locale.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::fixed, 2);
  if (r.ec != std::errc()) return 0;
  int64_t cents = 0;
  bool negative = false;
  // The decimal point is skipped, so "1234.50" gives 123450; "-0.00" ends as plain 0.
  for (const char* p = buf; p != r.ptr; ++p) {
    if (*p == '-') negative = true;
    else if (*p >= '0' && *p <= '9') cents = cents * 10 + (*p - '0');
  }
  return negative ? -cents : cents;
}

std::string FormatCents(int64_t cents) {
  std::string sign = cents < 0 ? "-" : "";
  // Negating in unsigned arithmetic keeps the lowest int64_t from overflowing.
  uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string fraction = std::to_string(magnitude % 100);
  // Five cents must print as "0.05", not "0.5".
  if (fraction.size() < 2) fraction.insert(0, "0");
  return sign + std::to_string(magnitude / 100) + "." + fraction;
}

std::string FormatAmount(double amount) { return FormatCents(AmountCents(amount)); }

std::string FormatWhole(double value) {
  if (!std::isfinite(value)) return "0";
  // Halves round away from zero: 2.5 gives "3".
  return std::to_string(std::llround(value));
}

std::string FormatDecimal(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace qorbix
