// regsvr [/s] [/u] LIBRARY: registers (or with /u unregisters) the
// component classes a library serves, by calling its own registration
// function. /s keeps it silent; the exit code tells the outcome.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "com/unknown.h"

namespace {

bool quiet = false;

int Say(int code, const std::string& text) {
  if (!quiet) std::fprintf(code == 0 ? stdout : stderr, "%s\n", text.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  std::string library;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "/s" || arg == "/S" || arg == "-s") quiet = true;
    else if (arg == "/u" || arg == "/U" || arg == "-u") unregister = true;
    else if (library.empty()) library = arg;
    else return Say(2, "usage: regsvr [/s] [/u] LIBRARY");
  }
  if (library.empty()) return Say(2, "usage: regsvr [/s] [/u] LIBRARY");
  // A name without a slash would make dlopen search the system's folders.
  if (library.find('/') == std::string::npos) library = "./" + library;
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return Say(3, "The module \"" + library + "\" failed to load: " + (why != nullptr ? why : ""));
  }
  const char* entry = unregister ? kDllUnregisterServer : kDllRegisterServer;
  auto call = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, entry));
  if (call == nullptr)
    return Say(4, "The module \"" + library + "\" was loaded but the entry-point " + entry +
                      " was not found.");
  HRESULT status = call();
  if (Failed(status)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
    return Say(5, std::string("The call to ") + entry + " in \"" + library +
                      "\" failed with error code " + code + ".");
  }
  return Say(0, std::string(entry) + " in " + library + " succeeded.");
}
