// Run-time library: number and date conversion with the class library's
// behaviour and messages, and trimming. Numbers
// are parsed in the C locale, never the user's.
#ifndef VANDREL_PLATFORM_RTL_H_
#define VANDREL_PLATFORM_RTL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace platform {

// Days since 1899-12-30, the fraction being the time of day.
typedef double TDateTime;

// Removes leading and trailing characters of codes 1 to 32.
std::string Trim(const std::string& s);

// The fields of a line between `separator`s, empty ones included: one
// more than the separators.
std::vector<std::string> SplitFields(const std::string& line, char separator);

// Decimal integer, optional sign, 32-bit range. Raises EConvertError
// "'%s' is not a valid integer value".
int32_t StrToInt(const std::string& s);

// Decimal number with optional sign, "." and optional exponent; nothing
// else. Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const std::string& s);

// Three groups of digits separated by `separator` (the regional date
// separator), read in the order of the short date format ("YYYYMMDD":
// year, month, day), forming a real calendar date. Raises EConvertError
// "'%s' is not a valid date".
TDateTime StrToDate(const std::string& s, char separator);

TDateTime EncodeDate(int year, int month, int day);  // throws on bad date
bool TryEncodeDate(int year, int month, int day, TDateTime* out);
void DecodeDate(TDateTime date, int* year, int* month, int* day);
// "yyyymmdd".
std::string FormatDateYYYYMMDD(TDateTime date);

// Decimal text of an integer.
std::string IntToStr(int64_t value);

// Rounds to the nearest integer, halves to the even neighbour.
int64_t RoundBankers(double value);

}  // namespace platform

#endif  // VANDREL_PLATFORM_RTL_H_
