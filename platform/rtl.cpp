/*
 * Converts numbers and dates from text and back, raising EConvertError for input that does not
 * fit. Dates go through a count of days from 1970, which kEpoch1899 shifts to the origin of
 * TDateTime. TryEncodeDate is the check on the calendar that EncodeDate and StrToDate share, and
 * DecodeDate runs the same arithmetic backwards for FormatDateYYYYMMDD.
 */
#include "platform/rtl.h"

#include <cerrno>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(const std::string& s, const char* tail) { return "'" + s + "'" + tail; }

// Days from 1970-01-01 to the given civil date (proleptic Gregorian),
// negative before it.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day comes last; January and February belong to
  // the year before.
  y -= m <= 2;
  // Shifted for negative years because integer division truncates toward zero and the era must
  // round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: for 1 May, (153 * 2 + 2) / 5 is 61, the 31 of March and 30 of April.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;  // since 1970
}

const int64_t kEpoch1899 = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads a run of digits at s[*i]; false when there is none or it is absurd.
bool ScanNumber(const std::string& s, size_t* i, int* value, int* digits) {
  size_t start = *i;
  long v = 0;
  while (*i < s.size() && IsDigit(s[*i])) {
    v = v * 10 + (s[*i] - '0');
    // Stops long before v could overflow, however many digits follow.
    if (v > 99999) return false;
    ++*i;
  }
  *digits = static_cast<int>(*i - start);
  *value = static_cast<int>(v);
  return *digits > 0;
}

}  // namespace

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  auto blank = [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
  };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  // A string of blanks only leaves b equal to e, hence "".
  return s.substr(b, e - b);
}

std::vector<std::string> SplitFields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
    fields.push_back(line.substr(start, at - start));
  // What follows the last separator, even if empty: "a,,b" gives three fields and "" gives one.
  fields.push_back(line.substr(start));
  return fields;
}

int32_t StrToInt(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) throw EConvertError(Quoted(s, " is not a valid integer value"));
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) throw EConvertError(Quoted(s, " is not a valid integer value"));
    v = v * 10 + (s[i] - '0');
    // One above INT32_MAX must pass here, as the sign is applied later and "-2147483648" is valid.
    // Stopping at once also keeps v from overflowing on long input.
    if (v > static_cast<int64_t>(INT32_MAX) + 1)
      throw EConvertError(Quoted(s, " is not a valid integer value"));
  }
  if (negative) v = -v;
  // Refuses 2147483648 when it had no minus sign.
  if (v > INT32_MAX || v < INT32_MIN)
    throw EConvertError(Quoted(s, " is not a valid integer value"));
  return static_cast<int32_t>(v);
}

double StrToFloat(const std::string& s) {
  // Grammar checked by hand, so that strtod's extras (hex, inf, nan, the
  // locale's separator) never get in.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counted on both sides of the point, so ".5" and "5." pass and "." does not.
  size_t mantissa_digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++mantissa_digits;
  }
  bool ok = mantissa_digits > 0;
  if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponent_digits;
    ok = exponent_digits > 0;
  }
  if (!ok || i != s.size()) throw EConvertError(Quoted(s, " is not a valid floating point value"));
  // strtod follows LC_NUMERIC; the program never changes it from "C".
  errno = 0;
  double v = std::strtod(s.c_str(), nullptr);
  // strtod may also set ERANGE for a number too small to hold; that one is accepted as the tiny or
  // zero result, and only overflow is refused.
  if (errno == ERANGE && std::isinf(v))
    throw EConvertError(Quoted(s, " is not a valid floating point value"));
  return v;
}

bool TryEncodeDate(int year, int month, int day, TDateTime* out) {
  // The month is tested before DaysInMonth, which uses it as an index.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  *out = static_cast<double>(DaysFromCivil(year, month, day) - kEpoch1899);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, &d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

void DecodeDate(TDateTime date, int* year, int* month, int* day) {
  // floor, not truncation: -0.25 belongs to day -1, 1899-12-29.
  int64_t z = static_cast<int64_t>(std::floor(date)) + kEpoch1899 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far, so that dividing by 365 gives the year within the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March as 0: day 61 gives 307 / 153 = 2, May, and the day below comes to 61 - 61 +
  // 1 = 1.
  const unsigned mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

TDateTime StrToDate(const std::string& s, char sep) {
  const std::string bad = Quoted(s, " is not a valid date");
  int parts[3], digits[3];
  size_t i = 0;
  for (int p = 0; p < 3; ++p) {
    if (p > 0) {
      if (i >= s.size() || s[i] != sep) throw EConvertError(bad);
      ++i;
    }
    // The digit count is kept because it tells "26", read as 2026, from "0026", which stays the
    // year 26.
    if (!ScanNumber(s, &i, &parts[p], &digits[p])) throw EConvertError(bad);
  }
  if (i != s.size()) throw EConvertError(bad);
  int year = parts[0];
  // A year of one or two digits belongs to the current century, as the
  // class library reads it.
  if (digits[0] <= 2) year += 2000;
  TDateTime d;
  if (!TryEncodeDate(year, parts[1], parts[2], &d)) throw EConvertError(bad);
  return d;
}

std::string FormatDateYYYYMMDD(TDateTime date) {
  int y, m, d;
  DecodeDate(date, &y, &m, &d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

int64_t RoundBankers(double value) {
  // nearbyint rounds halves to even in the default rounding mode, which the
  // program never changes.
  return static_cast<int64_t>(std::nearbyint(value));
}

}  // namespace platform
