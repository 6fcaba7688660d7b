/*
 * Turns a class name into a live object: the registry gives a library path, the library is loaded,
 * its exported creation function makes the object, and the wanted interface is queried from it.
 * Failures on the way become EOleException. Handles of loaded libraries collect in one
 * process-wide list, which CoFreeUnusedLibraries later walks to close those that report themselves
 * unused.
 */
#include "com/com.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <mutex>

#include "com/class_registry.h"
#include "com/com_status.h"
#include "com/layer.h"

namespace com {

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

// dlopen counts its openings, so loading one library twice puts the same handle in the list twice,
// and each entry stands for one dlclose.
void* LoadLibrary(const std::string& path) {
  // RTLD_NOW makes unresolved functions fail here, where they become an exception, rather than at
  // a later call. RTLD_LOCAL keeps one library's symbols from satisfying another's.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    throw EOleException(why != nullptr ? why : "Cannot load " + path, REGDB_E_CLASSNOTREG);
  }
  LoadedLibraries().push_back(handle);
  return handle;
}

// Creates the class from `library`, the registry's entry for it.
void* CreateFromLibrary(const std::string& library, const std::string& class_name,
                        const char* iid) {
  // The handle is in the list from here on, so a throw below leaves the library loaded until
  // CoFreeUnusedLibraries can close it.
  void* handle = LoadLibrary(library);
  auto create = reinterpret_cast<DllCreateObjectFn>(dlsym(handle, kDllCreateObject));
  if (create == nullptr)
    throw EOleException(StatusText(CLASS_E_CLASSNOTAVAILABLE), CLASS_E_CLASSNOTAVAILABLE);
  IUnknown* unknown = nullptr;
  HRESULT status = create(class_name.c_str(), &unknown);
  if (Failed(status) || unknown == nullptr)
    throw EOleException(StatusText(Failed(status) ? status : E_POINTER), status);
  void* object = nullptr;
  status = unknown->QueryInterface(iid, &object);
  // A successful query holds its own reference, so the first one is released either way. The
  // caller receives exactly one reference, and after a failed query none is left behind.
  unknown->Release();
  if (Failed(status) || object == nullptr)
    throw EOleException(StatusText(E_NOINTERFACE), E_NOINTERFACE);
  return object;
}

}  // namespace

// The object's text replaces only the message; the exception keeps the original status. A null
// object is allowed and gives the status text.
void OleCheck(HRESULT status, IUnknown* object) {
  if (Succeeded(status)) return;
  std::string text;
  if (object != nullptr && Succeeded(object->GetErrorInfo(&text)) && !text.empty())
    throw EOleException(text, status);
  throw EOleException(StatusText(status), status);
}

void* CreateComObject(const std::string& class_name, const char* iid,
                      const ClassRegistryPaths& registry) {
  std::string library = class_registry::LookupLibrary(registry, class_name);
  if (library.empty()) throw EOleException(StatusText(REGDB_E_CLASSNOTREG), REGDB_E_CLASSNOTREG);
  return CreateFromLibrary(library, class_name, iid);
}

void* CreateComObjectPreferring(const std::string& folder, const std::string& class_name,
                                const char* iid, const ClassRegistryPaths& registry,
                                std::string* other_folder) {
  std::string library = class_registry::LookupLibraryIn(registry, class_name, folder);
  void* object = nullptr;
  // A copy registered here that does not load (deleted, damaged) leaves
  // the choice to the registry's lookup; the folder line tells.
  if (!library.empty()) {
    try {
      // Any EOleException moves on to the lookup below, including one for a class or interface the
      // library does not offer.
      object = CreateFromLibrary(library, class_name, iid);
    } catch (const EOleException&) {
    }
  }
  if (object == nullptr) {
    // This may name the same library that has just failed; the second failure then reaches the
    // caller.
    library = class_registry::LookupLibrary(registry, class_name);
    if (library.empty()) throw EOleException(StatusText(REGDB_E_CLASSNOTREG), REGDB_E_CLASSNOTREG);
    object = CreateFromLibrary(library, class_name, iid);
  }
  std::string used = std::filesystem::path(library).parent_path().string();
  std::error_code ec;
  other_folder->clear();
  // For folder "/opt/a/" and library "/opt/a/x.so", `used` is "/opt/a", the same directory, so
  // other_folder stays empty. If the comparison itself fails, the folder is reported as different.
  if (!std::filesystem::equivalent(used, folder, ec)) *other_folder = used;
  return object;
}

void CoFreeUnusedLibraries() {
  auto& libraries = LoadedLibraries();
  for (auto it = libraries.begin(); it != libraries.end();) {
    // A library without this export is never closed here.
    auto can_unload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(*it, kDllCanUnloadNow));
    if (can_unload != nullptr && can_unload() == S_OK) {
      // Closes one opening only: a library listed three times can leave memory no sooner than its
      // third dlclose.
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
        // The main program is reported with an empty name and is left out.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        // Zero continues the walk; any other value would end it.
        return 0;
      },
      &paths);
  return paths;
}

}  // namespace com
