#include "platform/environment.h"

#include <cstdlib>

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
