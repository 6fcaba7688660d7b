// The xsd:dateTime texts of WSAA ("2026-12-15T09:50:00-03:00"), and the
// time an HTTP answer carries.
#ifndef QORBIX_ISO_TIME_H_
#define QORBIX_ISO_TIME_H_

#include <ctime>
#include <string>

namespace qorbix {

// Local time with its UTC offset, as AFIP's own examples show.
std::string FormatIsoTime(std::time_t when);

// Accepts fractional seconds and "Z" or "+hh:mm"/"-hh:mm"; a text without
// a zone is read as UTC. False when the text is not a date and time.
bool ParseIsoTime(const std::string& text, std::time_t* when);

// An HTTP Date header ("Sun, 06 Nov 1994 08:49:37 GMT", the form RFC 9110
// has servers send). False for any other text.
bool ParseHttpDate(const std::string& text, std::time_t* when);

}  // namespace qorbix

#endif  // QORBIX_ISO_TIME_H_
