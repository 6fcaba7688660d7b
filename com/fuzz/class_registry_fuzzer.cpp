// Fuzz target for the class registry file: whatever the file holds, a
// lookup must give a library or none, never crash; registering must make
// the classes resolve to the registered library without losing any other
// class's entry, and unregistering must remove exactly what it names.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "com/class_registry.h"
#include "tests/support/fuzz_folder.h"

using namespace com;

namespace {

const char kLibrary[] = "/opt/fuzz/libqorbix.so";

void Check(bool holds) {
  if (!holds) std::abort();
}

// The registry the target works on.
const std::string& RegistryFile() {
  static const std::string file = testing_support::FuzzFolder() + "/classes";
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(RegistryFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const ClassRegistryPaths paths{RegistryFile(), ""};
  const auto LookupLibrary = [&](const char* name) {
    return class_registry::LookupLibrary(paths, name);
  };
  const bool had_other = !LookupLibrary("Cowsother").empty();
  LookupLibrary("Cowsfev1");

  Check(class_registry::RegisterClasses(paths, {"Cowsfev1", "Cowsaa"}, kLibrary).empty());
  Check(LookupLibrary("Cowsfev1") == kLibrary && LookupLibrary("cowsaa") == kLibrary);
  Check(LookupLibrary("Cowsother").empty() != had_other);

  Check(class_registry::UnregisterClasses(paths, {"Cowsfev1"}, kLibrary).empty());
  Check(LookupLibrary("Cowsfev1").empty() && LookupLibrary("Cowsaa") == kLibrary);
  Check(LookupLibrary("Cowsother").empty() != had_other);
  return 0;
}
