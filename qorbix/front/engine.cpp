#include "qorbix/front/engine.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "com/unknown.h"
#include "qorbix/engine_api.h"

#include "qorbix/layer.h"

namespace qorbix {
namespace {

struct Engine {
  QorbixEngineCreateFn create = nullptr;
  std::string error;  // why `create` is missing
};

std::string LoadFailure(const std::string& reason) {
  return std::string("No se pudo cargar el motor del componente ") + kEngineFile + " (" + reason +
         ")";
}

// Only the exact file beside this library: never a search of the library
// path or the current folder, which could pick up a stranger's engine or
// one of another version.
Engine Load() {
  Engine engine;
  Dl_info info{};
  char self[PATH_MAX];
  if (dladdr(reinterpret_cast<const void*>(&Load), &info) == 0 || info.dli_fname == nullptr ||
      realpath(info.dli_fname, self) == nullptr) {
    engine.error = LoadFailure("no se encontro la carpeta de libqorbix.so");
    return engine;
  }
  std::string path(self);
  path = path.substr(0, path.rfind('/') + 1) + kEngineFile;
  // Local symbols: the engine's OpenSSL and expat stay out of the
  // caller's way. The engine is never unloaded (linked -z nodelete).
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    engine.error = LoadFailure(dlerror());
    return engine;
  }
  engine.create = reinterpret_cast<QorbixEngineCreateFn>(dlsym(library, kEngineCreate));
  if (engine.create == nullptr) engine.error = LoadFailure(path + " no exporta " + kEngineCreate);
  return engine;
}

}  // namespace

void* CreateEngineObject(const char* class_name, const char* iid, std::string* error) {
  static const Engine engine = Load();
  if (engine.create == nullptr) {
    *error = engine.error;
    return nullptr;
  }
  IUnknown* unknown = nullptr;
  void* object = nullptr;
  if (Succeeded(engine.create(class_name, &unknown)) && unknown != nullptr) {
    unknown->QueryInterface(iid, &object);
    unknown->Release();
  }
  if (object == nullptr)
    *error = std::string("El motor del componente no pudo crear ") + class_name;
  return object;
}

}  // namespace qorbix
