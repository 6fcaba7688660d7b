// The class registry: which shared library serves which component class.
// A small text file of "Class=/full/path/lib.so" lines. Lookups read the
// override file when the paths name one, else the user's file, then the
// system's (ClassRegistryPaths); registration writes to the override file
// when set, else to the system file when running as root, else to the
// user's file.
#ifndef VANDREL_COM_CLASS_REGISTRY_H_
#define VANDREL_COM_CLASS_REGISTRY_H_

#include <string>
#include <vector>

#include "com/class_registry_paths.h"
#include "com/layer.h"

namespace com {

namespace class_registry {

// The library registered for the class, or "" when none is.
std::string LookupLibrary(const ClassRegistryPaths& paths, const std::string& class_name);

// The library registered for the class in `folder`, in whichever of the
// files LookupLibrary reads names one there; "" when none does. The
// stand-in of a caller that prefers its own folder's copy, registered for
// the user or for every user, over the one the lookup would give.
std::string LookupLibraryIn(const ClassRegistryPaths& paths, const std::string& class_name,
                            const std::string& folder);

// The file registration writes to.
std::string WritableRegistryPath(const ClassRegistryPaths& paths);

// Records every class as served by library_path (replacing earlier entries
// of the same classes). Returns "" on success, else a message.
std::string RegisterClasses(const ClassRegistryPaths& paths,
                            const std::vector<std::string>& classes,
                            const std::string& library_path);

// Removes the classes' entries that point at library_path. An entry of
// another library stays; when there is one, *kept (if given) gets the
// first such class and its library, else both are cleared.
struct KeptClass {
  std::string class_name;
  std::string library;
};
std::string UnregisterClasses(const ClassRegistryPaths& paths,
                              const std::vector<std::string>& classes,
                              const std::string& library_path, KeptClass* kept = nullptr);

}  // namespace class_registry

}  // namespace com

#endif  // VANDREL_COM_CLASS_REGISTRY_H_
