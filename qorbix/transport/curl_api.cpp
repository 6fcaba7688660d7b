#include "qorbix/transport/curl_api.h"

#include <dlfcn.h>

#include <mutex>

namespace qorbix {
namespace {

struct Loaded {
  CurlApi api;
  bool ok = false;
  std::string error;
};

// Resolves `name` into `*fn`; `*missing` keeps the first name not found.
template <class Fn>
void Resolve(void* lib, const char* name, Fn* fn, std::string* missing) {
  *fn = reinterpret_cast<Fn>(dlsym(lib, name));
  if (*fn == nullptr && missing->empty()) *missing = name;
}

void Load(const std::string* name, Loaded* out) {
  const std::string& library = *name;
  // Local: libcurl's symbols stay out of the global scope, where they could
  // bind to another copy the caller may have loaded.
  void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    out->error =
        "no se pudo cargar " + library + (why != nullptr ? std::string(" (") + why + ")" : "");
    return;
  }
  CurlApi& a = out->api;
  std::string missing;
  Resolve(lib, "curl_easy_init", &a.easy_init, &missing);
  Resolve(lib, "curl_easy_cleanup", &a.easy_cleanup, &missing);
  Resolve(lib, "curl_easy_setopt", &a.easy_setopt, &missing);
  Resolve(lib, "curl_easy_perform", &a.easy_perform, &missing);
  Resolve(lib, "curl_easy_getinfo", &a.easy_getinfo, &missing);
  Resolve(lib, "curl_easy_strerror", &a.easy_strerror, &missing);
  Resolve(lib, "curl_slist_append", &a.slist_append, &missing);
  Resolve(lib, "curl_slist_free_all", &a.slist_free_all, &missing);
  CURLcode (*global_init)(long) = nullptr;
  Resolve(lib, "curl_global_init", &global_init, &missing);
  // Never dlclose(): even a library found unusable may have started
  // threads or registered handlers in its constructors.
  if (!missing.empty()) {
    out->error = library + " no tiene " + missing;
    return;
  }
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    out->error = "no se pudo iniciar " + library;
    return;
  }
  out->ok = true;
}

}  // namespace

const CurlApi* LoadCurl(const std::string& library, std::string* error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, Load, &library, &loaded);
  if (!loaded.ok) {
    *error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

}  // namespace qorbix
