/*
 * Fills the libcrypto function table on the first Crypto() call. Load keeps a failure as text in
 * Loaded, and Crypto() raises that text on each call, with no second attempt at loading.
 */
#include "key_pair/crypto_api_linux.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/exception.h"
#include "key_pair/layer.h"

namespace vandrel::key_pair {

namespace {

const char kLibrary[] = "libcrypto.so.3";

struct Loaded {
  CryptoApi api = {};
  std::string error;
};

// Local: libcrypto's symbols stay out of the global scope.
void Load(Loaded* out) {
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    out->error = std::string("No se pudo cargar ") + kLibrary +
                 (why != nullptr ? std::string(" (") + why + ")" : "");
    return;
  }
// Looks a function up by its own name. Only the first missing one is reported, since later ones
// find error already set.
#define VANDREL_CRYPTO_RESOLVE(name)                                      \
  out->api.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  if (out->api.name == nullptr && out->error.empty())                     \
    out->error = std::string("No se encontro ") + #name + " en " + kLibrary;
  VANDREL_CRYPTO_FUNCTIONS(VANDREL_CRYPTO_RESOLVE)
#undef VANDREL_CRYPTO_RESOLVE
}

}  // namespace

const CryptoApi& Crypto() {
  static Loaded loaded;
  static std::once_flag once;
  std::call_once(once, [] { Load(&loaded); });
  // Thrown outside call_once: an exception leaving it would keep the flag unset and run Load
  // again.
  if (!loaded.error.empty()) throw Exception(loaded.error);
  return loaded.api;
}

}  // namespace vandrel::key_pair
