// The four entry points the class-creation stand-in looks up; nothing else
// of this library is visible outside it (see exports.map). The objects it
// hands out are fronts: the engine is loaded at their first operation.
#include "com/unknown.h"
#include "com/com_object.h"
#include "qorbix/class_factory.h"
#include "qorbix/config.h"
#include "qorbix/front/wsaa_front.h"
#include "qorbix/front/wsfev1_front.h"
#include "qorbix/front/wsfex_front.h"

extern "C" {

__attribute__((visibility("default"))) HRESULT DllCreateObject(const char* class_name,
                                                               IUnknown** object) {
  return qorbix::CreateClassObject<qorbix::Wsfev1Front, qorbix::WsaaFront, qorbix::WsfexFront>(
      class_name, object);
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return com::RegisterServerClasses(qorbix::ReadRegistryPaths(),
                                    {CLSID_Cowsfev1, CLSID_Cowsaa, CLSID_Cowsfex},
                                    reinterpret_cast<const void*>(&DllCreateObject), false);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return com::RegisterServerClasses(qorbix::ReadRegistryPaths(),
                                    {CLSID_Cowsfev1, CLSID_Cowsaa, CLSID_Cowsfex},
                                    reinterpret_cast<const void*>(&DllCreateObject), true);
}

// Counts the fronts only: the real objects belong to each front and go
// with it.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return com::LiveComObjects() == 0 ? S_OK : S_FALSE;
}

}  // extern "C"
