// What every component object needs of COM, implemented once: reference
// counting, interface queries and the kept text of the last failure.
// Component libraries derive their classes from ComObject<Interface>.
#ifndef VANDREL_COM_COM_OBJECT_H_
#define VANDREL_COM_COM_OBJECT_H_

#ifdef _WIN32
#include "com/com_object_win.h"
#else

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "com/class_registry_paths.h"
#include "com/unknown.h"
#include "com/layer.h"

namespace com {

// Counts the live objects of a library, for DllCanUnloadNow.
std::atomic<int>& LiveComObjects();

template <class Interface>
class ComObject : public Interface {
 public:
  explicit ComObject(const char* iid) : iid_(iid) { ++LiveComObjects(); }

  HRESULT QueryInterface(const char* iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == nullptr) return E_NOINTERFACE;
    if (std::strcmp(iid, iid_) != 0 && std::strcmp(iid, IID_IUnknown) != 0) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<Interface*>(this);
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetErrorInfo(std::string* text) override {
    if (text == nullptr) return E_POINTER;
    *text = error_info_;
    return S_OK;
  }

 protected:
  ~ComObject() override { --LiveComObjects(); }

  // Keeps the text for the caller and returns the failing status.
  HRESULT Fail(const std::string& text, HRESULT status = E_FAIL) {
    error_info_ = text;
    return status;
  }
  HRESULT Ok() {
    error_info_.clear();
    return S_OK;
  }

 private:
  const char* iid_;
  std::atomic<uint32_t> refs_{0};
  std::string error_info_;
};

// Implements DllRegisterServer / DllUnregisterServer for a library that
// serves the given classes; `anchor` is any function of that library, used
// to find the library's own full path; `registry` names the registry files.
HRESULT RegisterServerClasses(const ClassRegistryPaths& registry,
                              const std::vector<std::string>& classes, const void* anchor,
                              bool unregister);

}  // namespace com

#endif  // _WIN32

#endif  // VANDREL_COM_COM_OBJECT_H_
