/*
 * Takes the request timeout from the environment, 60 seconds unless it is set to a positive
 * number.
 */
#include <cstdlib>

#include "qorbix/https_client.h"

namespace qorbix {

long RequestTimeoutSeconds() {
  const char* v = std::getenv("QORBIX_TIMEOUT");
  if (v == nullptr || *v == '\0') return 60;
  char* end = nullptr;
  long seconds = std::strtol(v, &end, 10);
  // "5s" stops the conversion at the s and gives 60, as "0" and "-1" do.
  return (*end == '\0' && seconds > 0) ? seconds : 60;
}

}  // namespace qorbix
