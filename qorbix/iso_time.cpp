/*
 * Converts between time_t and two text forms, ISO date-times and HTTP dates. Both parsers read
 * fields at fixed positions through one digit reader, check their ranges and count days by plain
 * arithmetic, so the computer's time zone plays no part. Only the formatter uses local time. A
 * parser writes its result only on success.
 */
#include "qorbix/iso_time.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "qorbix/local_time.h"

namespace qorbix {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so a leap day falls at the end: January 2026 belongs to year
  // 2025.
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01, which makes the epoch day zero.
  return era * 146097 + doe - 719468;
}

// Needs exactly n digits from position at, and leaves *value alone on failure.
bool Digits(const std::string& s, size_t at, size_t n, int* value) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

std::string FormatIsoTime(std::time_t when) {
  const std::tm local = LocalTm(when);
  long offset = UtcOffsetSeconds(when) / 60;
  char sign = offset < 0 ? '-' : '+';
  // The sign is dropped before the split into hours and minutes: -180 prints as -03:00.
  if (offset < 0) offset = -offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign,
                offset / 60, offset % 60);
  return buf;
}

bool ParseIsoTime(const std::string& s, std::time_t* when) {
  int y, mo, d, h, mi, se;
  // The length test comes before the first direct index, so a short text is refused without
  // reading past its end.
  if (!Digits(s, 0, 4, &y) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, &mo) ||
      s[7] != '-' || !Digits(s, 8, 2, &d) || (s[10] != 'T' && s[10] != ' ') ||
      !Digits(s, 11, 2, &h) || s[13] != ':' || !Digits(s, 14, 2, &mi) || s[16] != ':' ||
      !Digits(s, 17, 2, &se))
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return false;
  size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    ++at;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
  }
  long offset = 0;
  if (at < s.size()) {
    int oh, om;
    if (s[at] == 'Z') {
      ++at;
    } else if ((s[at] == '+' || s[at] == '-') && Digits(s, at + 1, 2, &oh) && s.size() > at + 3 &&
               s[at + 3] == ':' && Digits(s, at + 4, 2, &om)) {
      // A zone of -03:00 gives -10800, and subtracting it below turns 09:50 into 12:50 UTC.
      offset = (oh * 60L + om) * 60L * (s[at] == '-' ? -1 : 1);
      at += 6;
    } else {
      return false;
    }
  }
  if (at != s.size()) return false;
  long long seconds = DaysFromCivil(y, mo, d) * 86400LL + h * 3600LL + mi * 60LL + se;
  *when = static_cast<std::time_t>(seconds - offset);
  return true;
}

bool ParseHttpDate(const std::string& s, std::time_t* when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int d, y, h, mi, se;
  // The exact length keeps the fixed indexes in range; the weekday letters are not compared.
  if (s.size() != 29 || s.compare(3, 2, ", ") != 0 || !Digits(s, 5, 2, &d) || s[7] != ' ' ||
      s[11] != ' ' || !Digits(s, 12, 4, &y) || s[16] != ' ' || !Digits(s, 17, 2, &h) ||
      s[19] != ':' || !Digits(s, 20, 2, &mi) || s[22] != ':' || !Digits(s, 23, 2, &se) ||
      s.compare(25, 4, " GMT") != 0)
    return false;
  int mo = 0;
  for (int i = 0; i < 12; ++i)
    if (s.compare(8, 3, kMonths[i]) == 0) mo = i + 1;
  if (mo == 0 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return false;
  *when = static_cast<std::time_t>(DaysFromCivil(y, mo, d) * 86400LL + h * 3600LL + mi * 60LL + se);
  return true;
}

}  // namespace qorbix
