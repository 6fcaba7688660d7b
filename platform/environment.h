// The process's environment. Only the places that gather a program's
// settings read it (vandrel's run settings, the component's configuration,
// the registration dialog's start); everything below them is handed the
// values it needs.
#ifndef VANDREL_PLATFORM_ENVIRONMENT_H_
#define VANDREL_PLATFORM_ENVIRONMENT_H_

#include <string>

namespace platform {

// The variable's value as UTF-8, "" when it is unset. Windows keeps the
// environment in UTF-16 and it is read so, so that a folder named with
// characters outside the ANSI code page survives.
std::string EnvironmentValue(const char* name);

}  // namespace platform

#endif  // VANDREL_PLATFORM_ENVIRONMENT_H_
