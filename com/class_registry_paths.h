// Where the Linux stand-in for the system's class registry keeps its
// files (class_registry.h). Windows keeps the classes in its own registry
// and ignores these paths.
#ifndef VANDREL_COM_CLASS_REGISTRY_PATHS_H_
#define VANDREL_COM_CLASS_REGISTRY_PATHS_H_

#include <string>
#include "com/layer.h"

namespace com {

struct ClassRegistryPaths {
  std::string override_file;  // when set, the only file looked up and written
  std::string user_file;      // the user's file; "" when the user has none
  std::string system_file = "/etc/vandrel/classes";  // every user's
};

// From the settings of a program's environment: VANDREL_REGISTRY, then
// the user's ${XDG_CONFIG_HOME:-$HOME/.config}/vandrel/classes (absolute
// folders only).
inline ClassRegistryPaths MakeClassRegistryPaths(const std::string& registry,
                                                 const std::string& xdg_config_home,
                                                 const std::string& home) {
  ClassRegistryPaths paths;
  paths.override_file = registry;
  if (!xdg_config_home.empty() && xdg_config_home[0] == '/')
    paths.user_file = xdg_config_home + "/vandrel/classes";
  else if (!home.empty() && home[0] == '/') paths.user_file = home + "/.config/vandrel/classes";
  return paths;
}

}  // namespace com

#endif  // VANDREL_COM_CLASS_REGISTRY_PATHS_H_
