// The one way both libraries make an object of a class they serve, by the
// class's name; returns it AddRef'ed, as DllCreateObject does.
#ifndef QORBIX_CLASS_FACTORY_H_
#define QORBIX_CLASS_FACTORY_H_

#include <cstring>
#include <new>

#include "component/api/iwsaa.h"
#include "component/api/iwsfev1.h"
#include "com/unknown.h"

namespace qorbix {

template <class Wsfev1Class, class WsaaClass>
HRESULT CreateClassObject(const char* class_name, IUnknown** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (class_name == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    IUnknown* made = nullptr;
    if (std::strcmp(class_name, CLSID_Cowsfev1) == 0) made = new Wsfev1Class();
    else if (std::strcmp(class_name, CLSID_Cowsaa) == 0) made = new WsaaClass();
    else return CLASS_E_CLASSNOTAVAILABLE;
    made->AddRef();
    *object = made;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return static_cast<HRESULT>(0x8007000E);  // E_OUTOFMEMORY
  }
}

}  // namespace qorbix

#endif  // QORBIX_CLASS_FACTORY_H_
