// What the registered library (front/) and the engine library agree on: the
// engine's file name, beside the registered library, and its one export.
#ifndef QORBIX_ENGINE_API_H_
#define QORBIX_ENGINE_API_H_

#include "com/unknown.h"

#include "qorbix/layer.h"

namespace qorbix {

// Must not contain "libqorbix.so": the registration dialog recognises the
// registered library among the loaded ones by that part of its name.
constexpr const char* kEngineFile = "libqorbix-engine.so";
constexpr const char* kEngineCreate = "QorbixEngineCreateObject";

}  // namespace qorbix

extern "C" {
// Creates the real object of the named class; DllCreateObject's contract.
typedef HRESULT (*QorbixEngineCreateFn)(const char* class_name, IUnknown** object);
}

#endif  // QORBIX_ENGINE_API_H_
