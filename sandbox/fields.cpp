/*
 * Parses the text of request fields into integers, exact cents and doubles. A FieldReader looks up
 * each field under one parent and remembers the first failure instead of stopping, so a caller can
 * read many fields in a row and then ask ok() once. Until it has done so, a 0 may mean a missing
 * field, a real zero or bad text.
 */
#include "sandbox/fields.h"

#include <cstdlib>

#include "sandbox/xml.h"

namespace sbx {

const char kFev1Ns[] = "http://ar.gov.afip.dif.FEV1/";

namespace {

bool parse_integer(const std::string& t, long long* out) {
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // Refuses empty text and a sign alone. Eighteen digits always fit a long long, so strtoll cannot
  // overflow.
  if (i == t.size() || t.size() - i > 18) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  *out = std::strtoll(t.c_str(), nullptr, 10);
  return true;
}

}  // namespace

bool parse_amount(const std::string& t, Amount* out) {
  size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative || (!t.empty() && t[0] == '+')) ++i;
  long long whole = 0;
  size_t digits = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
    // Fifteen whole digits keep the amount below 10^17 cents, well within a long long.
    if (digits >= 15) return false;
    whole = whole * 10 + (t[i] - '0');
  }
  long long fraction = 0;
  size_t decimals = 0;
  bool extra = false;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++decimals) {
      // Digits past the second decimal are cut, not rounded, and noted if not zero: "1.239" gives
      // 123 cents with the flag set, "1.230" gives 123 without it.
      if (decimals < 2) fraction = fraction * 10 + (t[i] - '0');
      else if (t[i] != '0') extra = true;
    }
    if (decimals == 0 && digits == 0) return false;
  }
  if (i != t.size() || (digits == 0 && decimals == 0)) return false;
  // "1.5" leaves fraction at 5, which stands for 50 cents.
  if (decimals == 1) fraction *= 10;
  out->cents = (whole * 100 + fraction) * (negative ? -1 : 1);
  out->extra_decimals = extra;
  return true;
}

std::string format_amount(long long cents) {
  const bool negative = cents < 0;
  // Negating as unsigned also works for the lowest long long, whose positive value does not fit
  // the signed type.
  const unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                        : static_cast<unsigned long long>(cents);
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return (negative ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

pugi::xml_node FieldReader::field(const char* name) const { return child(parent_, ns_, name); }

bool FieldReader::has(const char* name) const { return field(name); }

void FieldReader::fail(const char* name, const std::string& value) {
  if (error_.empty())
    error_ = std::string(
                 "Server was unable to read request. ---> There is an "
                 "error in XML document. ---> ") +
             name + ": '" + value + "' is not in a correct format.";
}

long long FieldReader::integer(const char* name) {
  const pugi::xml_node n = field(name);
  if (!n) return 0;
  long long v = 0;
  if (!parse_integer(text_of(n), &v)) fail(name, text_of(n));
  return v;
}

Amount FieldReader::amount(const char* name) {
  const pugi::xml_node n = field(name);
  Amount a;
  // parse_amount writes its result only on success, so a bad value leaves the amount at 0.
  if (n && !parse_amount(text_of(n), &a)) fail(name, text_of(n));
  return a;
}

double FieldReader::real(const char* name) {
  const pugi::xml_node n = field(name);
  if (!n) return 0;
  Amount check;
  const std::string t = text_of(n);
  // Same lexical form as money, but every decimal counts (exchange rates).
  if (!parse_amount(t, &check)) {
    fail(name, t);
    return 0;
  }
  return std::strtod(t.c_str(), nullptr);
}

std::string FieldReader::text(const char* name) {
  const pugi::xml_node n = field(name);
  return n ? text_of(n) : "";
}

}  // namespace sbx
