// The four entry points the class-creation stand-in looks up; nothing else
// of this library is visible outside it (see exports.map).
#include <new>
#include <string>

#include "component/unknown.h"
#include "platform/com_object.h"
#include "qorbix/wsaa_object.h"
#include "qorbix/wsfev1_object.h"

extern "C" {

__attribute__((visibility("default"))) HRESULT DllCreateObject(
    const char* class_name, IUnknown** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (class_name == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  std::string name(class_name);
  try {
    IUnknown* made = nullptr;
    if (name == CLSID_Cowsfev1) made = new qorbix::Wsfev1Object();
    else if (name == CLSID_Cowsaa) made = new qorbix::WsaaObject();
    else return CLASS_E_CLASSNOTAVAILABLE;
    made->AddRef();
    *object = made;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return static_cast<HRESULT>(0x8007000E);  // E_OUTOFMEMORY
  }
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return RegisterServerClasses({CLSID_Cowsfev1, CLSID_Cowsaa},
                               reinterpret_cast<const void*>(&DllCreateObject),
                               false);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return RegisterServerClasses({CLSID_Cowsfev1, CLSID_Cowsaa},
                               reinterpret_cast<const void*>(&DllCreateObject),
                               true);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return LiveComObjects() == 0 ? S_OK : S_FALSE;
}

}  // extern "C"
