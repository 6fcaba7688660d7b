// Dates and times as AFIP reckons them: Argentina's time, UTC-03:00 all year.
#ifndef VANDREL_SANDBOX_CLOCK_H_
#define VANDREL_SANDBOX_CLOCK_H_

#include <string>

namespace sbx {

// Seconds since the Unix epoch, now, as the sandbox's clock reads: the
// machine's plus the offset set at start (--clock-offset), so tests can
// show what a client whose clock disagrees with AFIP's gets. Certificates
// are still checked at the machine's time: test PKIs are made moments
// before they are used.
long long now_unix();
void set_clock_offset(long long seconds);

// Days since 1970-01-01 of the Argentine calendar date at `unix_time`.
long long ar_day(long long unix_time);

// "yyyymmdd" for a day number, and back; parsing refuses impossible dates.
std::string yyyymmdd(long long day);
bool parse_yyyymmdd(const std::string& text, long long* day);

// "2026-12-15T09:50:00-03:00", the form WSAA writes its times in.
std::string ar_xs_datetime(long long unix_time);

// "20261215095000", the form WSFEv1 writes FchProceso in.
std::string ar_stamp(long long unix_time);

// "Tue, 15 Dec 2026 12:50:00 GMT", the form of an HTTP Date header.
std::string http_date(long long unix_time);

// Reads an xs:dateTime ("...T..:..:..", optional fraction, then "Z", an
// offset, or nothing, which is taken as Argentine time).
bool parse_xs_datetime(const std::string& text, long long* unix_time);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_CLOCK_H_
