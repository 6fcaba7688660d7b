// The computer's local time and its offset from UTC, as the messages and
// the login request show them.
#ifndef QORBIX_LOCAL_TIME_H_
#define QORBIX_LOCAL_TIME_H_

#include <ctime>

namespace qorbix {

std::tm LocalTm(std::time_t when);

// Seconds east of UTC at `when` (Argentina: -10800).
long UtcOffsetSeconds(std::time_t when);

}  // namespace qorbix

#endif  // QORBIX_LOCAL_TIME_H_
