// The caller's side of components: creating an object of a registered class
// through its library, turning failing statuses into exceptions at once, and
// letting go of libraries no longer used.
#ifndef VANDREL_COM_COM_H_
#define VANDREL_COM_COM_H_

#include <string>
#include <vector>

#include "com/class_registry_paths.h"
#include "com/unknown.h"
#include "platform/exception.h"
#include "com/com_text.h"
#include "com/layer.h"

namespace com {

// Raises EOleException when `status` is a failure: the object's error text,
// else a text for the status.
void OleCheck(HRESULT status, IUnknown* object);

#ifdef _WIN32
// Creates the registered class in-process (COM initialised first, once, in
// the single-threaded apartment), asking IUnknown, then queries `iid`.
// Raises EOleException on any failure. Windows' own CoFreeUnusedLibraries
// lets go of servers no longer used.
void* CreateComObject(REFCLSID class_id, REFIID iid);
// The same, the class named by its ProgID.
void* CreateComObject(const std::string& prog_id, REFIID iid);
// Creates the class from the server registered for it in `folder` (UTF-8),
// for the user or for the machine, when there is one there: that file is
// loaded as COM would load it. Windows itself would take the user's
// registration over the machine's wherever it points, and wine 8 reads no
// user's registration at all. Otherwise as CreateComObject. When the
// object comes from a server in another folder, `other_folder` gets that
// folder; else it is left empty.
void* CreateComObjectPreferring(const std::string& folder, REFCLSID class_id, REFIID iid,
                                std::string* other_folder);
#else
// Looks the class up in the registry files `registry` names, loads its
// library, creates the object and queries `iid`. Raises EOleException on
// any failure.
void* CreateComObject(const std::string& class_name, const char* iid,
                      const ClassRegistryPaths& registry);
// The stand-in of Windows' CreateComObjectPreferring: the class's library
// registered in `folder`, in any of the registry's files, first; else as
// CreateComObject. `other_folder` gets the library's folder when it is not
// `folder`, else is left empty.
void* CreateComObjectPreferring(const std::string& folder, const std::string& class_name,
                                const char* iid, const ClassRegistryPaths& registry,
                                std::string* other_folder);

// Unloads the libraries whose objects are all released.
void CoFreeUnusedLibraries();
#endif

// Full paths of the shared objects loaded in this process, in load order.
std::vector<std::string> LoadedModulePaths();

// Holds one reference to an interface and releases it on destruction.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* p) : p_(p) {}  // takes over a reference
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ~ComPtr() { Reset(); }
  void Reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// `registry` says where the Linux stand-in finds the class; Windows asks
// its own registry.
template <class T, class ClassId, class InterfaceId>
ComPtr<T> CreateComInstance(const ClassId& class_id, const InterfaceId& iid,
                            const ClassRegistryPaths& registry) {
#ifdef _WIN32
  (void)registry;
  return ComPtr<T>(static_cast<T*>(CreateComObject(class_id, iid)));
#else
  return ComPtr<T>(static_cast<T*>(CreateComObject(class_id, iid, registry)));
#endif
}

// The copy registered in `folder` first (CreateComObjectPreferring), on
// either system.
template <class T, class ClassId, class InterfaceId>
ComPtr<T> CreateComInstancePreferring(const std::string& folder, const ClassId& class_id,
                                      const InterfaceId& iid, const ClassRegistryPaths& registry,
                                      std::string* other_folder) {
#ifdef _WIN32
  (void)registry;
  return ComPtr<T>(static_cast<T*>(CreateComObjectPreferring(folder, class_id, iid, other_folder)));
#else
  return ComPtr<T>(
      static_cast<T*>(CreateComObjectPreferring(folder, class_id, iid, registry, other_folder)));
#endif
}

#ifdef _WIN32
template <class T, class ClassId, class InterfaceId>
ComPtr<T> CreateComInstance(const ClassId& class_id, const InterfaceId& iid) {
  return ComPtr<T>(static_cast<T*>(CreateComObject(class_id, iid)));
}
#endif

}  // namespace com

#endif  // VANDREL_COM_COM_H_
