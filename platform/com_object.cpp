/*
 * Keeps the process's count of live objects and registers or unregisters a server's classes under
 * the path of the library that contains `anchor`.
 */
#include "platform/com_object.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/class_registry.h"

std::atomic<int>& LiveComObjects() {
  static std::atomic<int> live{0};
  return live;
}

HRESULT RegisterServerClasses(const ClassRegistryPaths& registry,
                              const std::vector<std::string>& classes,
                              const void* anchor, bool unregister) {
  Dl_info info{};
  if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) return E_FAIL;
  char full[PATH_MAX];
  // The loader may know the library by a relative path or a link; the registry gets the resolved
  // absolute one.
  if (realpath(info.dli_fname, full) == nullptr) return E_FAIL;
  std::string error = unregister
                          ? class_registry::UnregisterClasses(registry, classes, full)
                          : class_registry::RegisterClasses(registry, classes, full);
  return error.empty() ? S_OK : E_FAIL;
}
