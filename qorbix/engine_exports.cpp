// The engine's only entry point, called by the registered library
// (front/) when one of its objects needs the real one; nothing else of the
// engine is visible outside it (see engine_exports.map).
#include "qorbix/class_factory.h"
#include "qorbix/engine_api.h"
#include "qorbix/wsaa/wsaa_object.h"
#include "qorbix/wsfe/wsfev1_object.h"
#include "qorbix/wsfe/wsfex_object.h"

extern "C" __attribute__((visibility("default"))) HRESULT QorbixEngineCreateObject(
    const char* class_name, IUnknown** object) {
  return qorbix::CreateClassObject<qorbix::Wsfev1Object, qorbix::WsaaObject, qorbix::WsfexObject>(
      class_name, object);
}
