#include "com/com_object.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "com/class_registry.h"
#include "com/regsvr_notice.h"
#include "com/layer.h"

namespace com {

std::atomic<int>& LiveComObjects() {
  static std::atomic<int> live{0};
  return live;
}

HRESULT RegisterServerClasses(const ClassRegistryPaths& registry,
                              const std::vector<std::string>& classes, const void* anchor,
                              bool unregister) {
  Dl_info info{};
  if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) return E_FAIL;
  char full[PATH_MAX];
  if (realpath(info.dli_fname, full) == nullptr) return E_FAIL;
  if (!unregister)
    return class_registry::RegisterClasses(registry, classes, full).empty() ? S_OK : E_FAIL;
  // Another copy's registration stays, and the removal does not pass for
  // done: regsvr fails, and without /s names the copy that keeps it.
  class_registry::KeptClass kept;
  if (!class_registry::UnregisterClasses(registry, classes, full, &kept).empty()) return E_FAIL;
  if (kept.library.empty()) return S_OK;
  TellRegsvrUser(KeptRegistrationText(kept.class_name, full, kept.library));
  return SELFREG_E_CLASS;
}

}  // namespace com
