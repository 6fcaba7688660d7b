#include "qorbix/local_time.h"

#include <time.h>

namespace qorbix {

std::tm LocalTm(std::time_t when) {
  std::tm local = {};
  localtime_s(&local, &when);
  return local;
}

// Windows' tm has no offset field: the local wall clock read back as if it
// were UTC is ahead of the real instant by exactly the offset.
long UtcOffsetSeconds(std::time_t when) {
  std::tm local = LocalTm(when);
  return static_cast<long>(_mkgmtime(&local) - when);
}

}  // namespace qorbix
