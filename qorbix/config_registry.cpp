// Apart from config.cpp: the registered library (front/) needs only this.
#include "qorbix/config.h"

#include "platform/environment.h"

#include "qorbix/layer.h"

namespace qorbix {

ClassRegistryPaths ReadRegistryPaths() {
  return MakeClassRegistryPaths(EnvironmentValue("VANDREL_REGISTRY"),
                                EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME"));
}

}  // namespace qorbix
