#include "platform/version.h"

namespace platform {

// VANDREL_VERSION comes from CMake (platform/CMakeLists.txt), for this
// file alone, so that a new version rebuilds one file.
const char* VandrelVersion() { return VANDREL_VERSION; }

}  // namespace platform
