/*
 * Creates component objects from shared libraries: the registry gives the library for a class
 * name, dlopen loads it, and its exported function makes the object, which is then asked for the
 * wanted interface. Each load is noted in one process-wide list, from which CoFreeUnusedLibraries
 * later closes what the libraries say they can spare. Failures are raised as EOleException with a
 * text and a status.
 */
#include "platform/com.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>

#include "platform/class_registry.h"
#include "platform/com_status.h"

namespace {

std::string StatusText(HRESULT status) {
  std::string text = KnownStatusText(status);
  return text.empty() ? StatusCodeText(status) : text;
}

// Libraries loaded for component classes, for CoFreeUnusedLibraries.
std::vector<void*>& LoadedLibraries() {
  static std::vector<void*> libraries;
  return libraries;
}

void* LoadLibrary(const std::string& path) {
  // RTLD_NOW makes a missing symbol fail here rather than in a later call; RTLD_LOCAL keeps the
  // library's symbols from resolving those of others.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and kept.
    const char* why = dlerror();
    throw EOleException(why != nullptr ? why : "Cannot load " + path,
                        REGDB_E_CLASSNOTREG);
  }
  // Loading the same library again adds another entry: dlopen counts its loads, and each entry
  // stands for one dlclose.
  LoadedLibraries().push_back(handle);
  return handle;
}

}  // namespace

void OleCheck(HRESULT status, IUnknown* object) {
  if (Succeeded(status)) return;
  std::string text;
  // The object's own message is preferred to the general text for the status.
  if (object != nullptr && Succeeded(object->GetErrorInfo(&text)) && !text.empty())
    throw EOleException(text, status);
  throw EOleException(StatusText(status), status);
}

void* CreateComObject(const std::string& class_name, const char* iid,
                      const ClassRegistryPaths& registry) {
  std::string library = class_registry::LookupLibrary(registry, class_name);
  if (library.empty())
    throw EOleException(StatusText(REGDB_E_CLASSNOTREG), REGDB_E_CLASSNOTREG);
  void* handle = LoadLibrary(library);
  auto create = reinterpret_cast<DllCreateObjectFn>(dlsym(handle, kDllCreateObject));
  if (create == nullptr)
    throw EOleException(StatusText(CLASS_E_CLASSNOTAVAILABLE),
                        CLASS_E_CLASSNOTAVAILABLE);
  IUnknown* unknown = nullptr;
  HRESULT status = create(class_name.c_str(), &unknown);
  if (Failed(status) || unknown == nullptr)
    throw EOleException(StatusText(Failed(status) ? status : E_POINTER), status);
  void* object = nullptr;
  status = unknown->QueryInterface(iid, &object);
  // Given back whether or not the query succeeded; the interface returned holds a reference of its
  // own, which passes to the caller.
  unknown->Release();
  if (Failed(status) || object == nullptr)
    throw EOleException(StatusText(E_NOINTERFACE), E_NOINTERFACE);
  return object;
}

void CoFreeUnusedLibraries() {
  auto& libraries = LoadedLibraries();
  for (auto it = libraries.begin(); it != libraries.end();) {
    auto can_unload =
        reinterpret_cast<DllCanUnloadNowFn>(dlsym(*it, kDllCanUnloadNow));
    // A library without this export stays loaded, since it cannot say whether its objects are
    // gone.
    if (can_unload != nullptr && can_unload() == S_OK) {
      dlclose(*it);
      it = libraries.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::string> LoadedModulePaths() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The main program is listed with an empty name and is left out.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &paths);
  return paths;
}
