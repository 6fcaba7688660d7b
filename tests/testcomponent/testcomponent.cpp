// The scripted component's entry points for the class-creation stand-in
// (com/unknown.h); testcomponent_win.cpp has its COM server's.
#include <cstdio>
#include <string>

#include "platform/environment.h"
#include "tests/testcomponent/scripted_objects.h"

using namespace platform;
using namespace com;

using testcomponent::Cowsaa;
using testcomponent::Cowsfev1;

namespace {

// The registry regsvr is run against, found as the real component finds it.
ClassRegistryPaths SessionRegistry() {
  return MakeClassRegistryPaths(EnvironmentValue("VANDREL_REGISTRY"),
                                EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME"));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllCreateObject(const char* class_name,
                                                               IUnknown** object) {
  // The out-pointer is cleared before anything else can fail, so every later error return leaves
  // the caller a null object.
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // A std::string cannot be built from a null pointer, so a null name becomes an empty one and
  // goes through the same comparisons.
  std::string name = class_name != nullptr ? class_name : "";
  IUnknown* created = nullptr;
  if (name == CLSID_Cowsfev1) {
    auto* wsfe = new Cowsfev1();
    // The script is loaded before the object is handed out, so a bad line shows up as a failed
    // creation and not in the middle of a run.
    std::string error = wsfe->Load();
    if (!error.empty()) {
      std::fprintf(stderr, "testcomponent: %s\n", error.c_str());
      wsfe->AddRef();
      wsfe->Release();  // never handed out: this frees it
      return E_FAIL;
    }
    created = wsfe;
  } else if (name == CLSID_Cowsaa) {
    created = new Cowsaa();
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  // This reference belongs to the caller, whose Release gives it back.
  created->AddRef();
  *object = created;
  return S_OK;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return RegisterServerClasses(SessionRegistry(), {CLSID_Cowsfev1, CLSID_Cowsaa},
                               reinterpret_cast<const void*>(&DllRegisterServer), false);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  // Same registry, classes and address as in registration; only the last flag differs, true to
  // unregister.
  return RegisterServerClasses(SessionRegistry(), {CLSID_Cowsfev1, CLSID_Cowsaa},
                               reinterpret_cast<const void*>(&DllRegisterServer), true);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  // S_FALSE keeps the library loaded while objects whose code lives in it still exist.
  return LiveComObjects() == 0 ? S_OK : S_FALSE;
}

}  // extern "C"
