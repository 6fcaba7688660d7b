// Where the registered component is loaded from: the stand-in for walking
// the process's module snapshot after creating one of its objects.
#include <exception>

#include "component/api/iwsaa.h"
#include "com/com.h"
#include "platform/environment.h"
#include "registrar/registration.h"
#include "registrar/layer.h"

namespace registrar {

namespace {

// The class registry of the user's session, found as vandrel finds it:
// the dialog is a program of its own and reads its own environment
// (Windows reads its own registry and leaves this aside).
ClassRegistryPaths SessionClassRegistry() {
  return MakeClassRegistryPaths(EnvironmentValue("VANDREL_REGISTRY"),
                                EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME"));
}

}  // namespace

bool IsComponentModule(const std::string& module_path) {
  std::string name = module_path.substr(FolderPart(module_path).size());
  return FoldAsciiCase(name).find(FoldAsciiCase(kComponentFile)) != std::string::npos;
}

std::string FolderOfComponentModule(const std::vector<std::string>& modules) {
  // No early exit: a library registered anew after an older one stayed
  // loaded comes later in the list, and it is the one that counts.
  std::string folder;
  for (const std::string& module : modules)
    if (IsComponentModule(module)) folder = FolderPart(ExpandLongPath(module));
  return folder;
}

std::string FindRegisteredFolder() { return FindRegisteredFolder(OwnFolder()); }

std::string FindRegisteredFolder(const std::string& own_folder) {
  try {
    // Only loads the library; the object's operations are never called.
    // As vandrel chooses: the copy registered in this folder first.
    std::string other_folder;
    ComPtr<Iwsaa> wsaa = CreateComInstancePreferring<Iwsaa>(own_folder, CLSID_Cowsaa, IID_Iwsaa,
                                                            SessionClassRegistry(), &other_folder);
    return FolderOfComponentModule(LoadedModulePaths());
  } catch (const std::exception&) {
    // Not registered, or its library does not load: nothing to show.
    return "";
  }
}

}  // namespace registrar
