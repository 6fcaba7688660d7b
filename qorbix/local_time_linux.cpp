/*
 * Both functions rest on localtime_r, whose tm_gmtoff already includes any daylight saving.
 */
#include "qorbix/local_time.h"

namespace qorbix {

std::tm LocalTm(std::time_t when) {
  std::tm local = {};
  localtime_r(&when, &local);
  return local;
}

long UtcOffsetSeconds(std::time_t when) { return LocalTm(when).tm_gmtoff; }

}  // namespace qorbix
