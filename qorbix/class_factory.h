// The one way both libraries make an object of a class they serve, by the
// class's name; returns it AddRef'ed, as DllCreateObject does.
#ifndef QORBIX_CLASS_FACTORY_H_
#define QORBIX_CLASS_FACTORY_H_

#include <cstring>
#include <new>
#include <type_traits>

#include "component/api/iwsaa.h"
#include "component/api/iwsfev1.h"
#include "component/api/iwsfex.h"
#include "com/unknown.h"

#include "qorbix/layer.h"

namespace qorbix {

// WsfexClass void: the caller serves no Cowsfex.
template <class Wsfev1Class, class WsaaClass, class WsfexClass = void>
HRESULT CreateClassObject(const char* class_name, IUnknown** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (class_name == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    IUnknown* made = nullptr;
    if (std::strcmp(class_name, CLSID_Cowsfev1) == 0) made = new Wsfev1Class();
    else if (std::strcmp(class_name, CLSID_Cowsaa) == 0) made = new WsaaClass();
    else if constexpr (!std::is_void_v<WsfexClass>) {
      if (std::strcmp(class_name, CLSID_Cowsfex) == 0) made = new WsfexClass();
    }
    if (made == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    made->AddRef();
    *object = made;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return static_cast<HRESULT>(0x8007000E);  // E_OUTOFMEMORY
  }
}

}  // namespace qorbix

#endif  // QORBIX_CLASS_FACTORY_H_
