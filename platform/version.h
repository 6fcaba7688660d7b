// vandrel's version, as project() in the top CMakeLists.txt declares it.
#ifndef VANDREL_PLATFORM_VERSION_H_
#define VANDREL_PLATFORM_VERSION_H_

namespace platform {

// "1.0.0": major.minor.patch.
const char* VandrelVersion();

}  // namespace platform

#endif  // VANDREL_PLATFORM_VERSION_H_
