/*
 * Converts between Unix seconds, day numbers counted from 1970-01-01, and the text forms of dates.
 * Argentine functions add a fixed offset and then split the result as if it were UTC; http_date
 * splits the moment unshifted. Parsing runs the other way, checking digits and calendar limits
 * before any arithmetic. The one piece of shared state is the clock offset, which now_unix adds to
 * the machine's time; the conversions depend on their arguments alone.
 */
#include "sandbox/clock.h"

#include <cstdio>
#include <ctime>

namespace sbx {
namespace {

const long long kArOffset = -3 * 3600;
// Set once at start, before any thread is started.
long long g_clock_offset = 0;

// Rounds toward minus infinity where C++ division rounds toward zero. floor_div(-1, 86400) is -1,
// not 0, so the second before the epoch falls on the day before it.
long long floor_div(long long a, long long b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Proleptic Gregorian conversions (H. Hinnant's civil calendar algorithms).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  const long long era = floor_div(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // `doy` counts from March 1. The unsigned sum with -3 wraps round to m - 3, as intended.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days. For 1970-01-01, era 4 gives 584388 and `doe` is 135080;
  // together they make 719468, so the result is 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, long long* y, unsigned* m, unsigned* d) {
  z += 719468;
  const long long era = floor_div(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365; without them the last days of a
  // leap cycle would land in the following year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // `mp` is 0 for March to 11 for February, so 10 and 11 are January and February, and the year
  // moves on by one for them.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long long>(yoe) + era * 400 + (*m <= 2);
}

// Checks its own bounds, so it may be called on text that is too short. Signs and spaces are
// refused, and `out` is set only on success.
bool digits(const std::string& s, size_t pos, size_t n, int* out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

bool valid_date(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays.
  if (y < 1900 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap);
}

// A moment as a calendar shows it, in the zone whose clock reads `t`.
struct Civil {
  long long day;  // since 1970-01-01
  long long y;
  unsigned mo, d;
  int h, mi, s;
};

Civil civil(long long t) {
  Civil c;
  c.day = floor_div(t, 86400);
  // Lies between 0 and 86399 even before 1970, thanks to floor_div.
  const long long secs = t - c.day * 86400;
  civil_from_days(c.day, &c.y, &c.mo, &c.d);
  c.h = static_cast<int>(secs / 3600);
  c.mi = static_cast<int>(secs / 60 % 60);
  c.s = static_cast<int>(secs % 60);
  return c;
}

// Argentine local time at `t`, written with `format` taking year, month,
// day, hour, minute and second in that order.
std::string ar_format(long long t, const char* format) {
  const Civil c = civil(t + kArOffset);
  char buf[48];
  // The formats must match these types: long long for the year, unsigned for month and day, int
  // for the rest.
  std::snprintf(buf, sizeof buf, format, c.y, c.mo, c.d, c.h, c.mi, c.s);
  return buf;
}

}  // namespace

long long now_unix() { return static_cast<long long>(std::time(nullptr)) + g_clock_offset; }

void set_clock_offset(long long seconds) { g_clock_offset = seconds; }

// At 02:00 UTC it is still 23:00 of the day before in Argentina, so the result is one less than
// the UTC day.
long long ar_day(long long unix_time) { return floor_div(unix_time + kArOffset, 86400); }

std::string yyyymmdd(long long day) {
  long long y;
  unsigned m, d;
  civil_from_days(day, &y, &m, &d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld%02u%02u", y, m, d);
  return buf;
}

bool parse_yyyymmdd(const std::string& text, long long* day) {
  int y, m, d;
  if (text.size() != 8 || !digits(text, 0, 4, &y) || !digits(text, 4, 2, &m) ||
      !digits(text, 6, 2, &d) || !valid_date(y, m, d))
    return false;
  *day = days_from_civil(y, m, d);
  return true;
}

std::string ar_xs_datetime(long long unix_time) {
  return ar_format(unix_time, "%04lld-%02u-%02uT%02d:%02d:%02d-03:00");
}

std::string ar_stamp(long long unix_time) {
  return ar_format(unix_time, "%04lld%02u%02u%02d%02d%02d");
}

std::string http_date(long long unix_time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const Civil c = civil(unix_time);
  char buf[48];
  // 1970-01-01 was a Thursday.
  std::snprintf(buf, sizeof buf, "%s, %02u %s %04lld %02d:%02d:%02d GMT",
                kDays[((c.day % 7) + 11) % 7], c.d, kMonths[c.mo - 1], c.y, c.h, c.mi, c.s);
  return buf;
}

bool parse_xs_datetime(const std::string& text, long long* unix_time) {
  int y, mo, d, h, mi, s;
  // The length test has to come before the separators are indexed; the first digits call is
  // bounded by itself.
  if (!digits(text, 0, 4, &y) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, &mo) ||
      text[7] != '-' || !digits(text, 8, 2, &d) || text[10] != 'T' || !digits(text, 11, 2, &h) ||
      text[13] != ':' || !digits(text, 14, 2, &mi) || text[16] != ':' || !digits(text, 17, 2, &s))
    return false;
  if (!valid_date(y, mo, d) || h > 23 || mi > 59 || s > 59) return false;
  size_t pos = 19;
  // A fraction needs at least one digit and is then dropped, not rounded.
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return false;
  }
  long long offset = kArOffset;
  if (pos == text.size()) {
    // no zone: Argentine time
  } else if (text[pos] == 'Z' && pos + 1 == text.size()) {
    offset = 0;
  } else if ((text[pos] == '+' || text[pos] == '-') && pos + 6 == text.size()) {
    int oh, om;
    if (!digits(text, pos + 1, 2, &oh) || text[pos + 3] != ':' || !digits(text, pos + 4, 2, &om) ||
        oh > 14 || om > 59)
      return false;
    offset = (oh * 3600LL + om * 60) * (text[pos] == '-' ? -1 : 1);
  } else {
    return false;
  }
  // The offset is subtracted to reach UTC: 09:50:00-03:00 has offset -10800 and becomes 12:50:00
  // UTC.
  const long long local = days_from_civil(y, mo, d) * 86400 + h * 3600LL + mi * 60 + s;
  *unix_time = local - offset;
  return true;
}

}  // namespace sbx
