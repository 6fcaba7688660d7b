// libcurl is loaded at the first request, not with the component: what keeps
// the start of every vandrel process cheap, and what a machine without
// libcurl sees.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/api/iwsaa.h"
#include "qorbix/tests/test_pki.h"
#include "tests/support/elf_needed.h"
#include "tests/support/process.h"

namespace qorbix {
namespace {

using testing_support::NeededLibraries;
using testing_support::TempDir;

// Neither library needs libcurl; the registered one needs none of the
// engine's libraries either, so creating the component loads nothing heavy.
TEST(CurlLoading, ComponentLibraryDoesNotNeedLibcurl) {
  const std::string engine = QORBIX_ENGINE;
  for (const std::string& library : {std::string(QORBIX_LIBRARY), engine}) {
    std::string all;
    for (const std::string& n : NeededLibraries(library)) all += n + " ";
    // The list was read at all: the C library is always there.
    EXPECT_NE(all.find("libc.so.6"), std::string::npos) << all;
    EXPECT_EQ(all.find("libcurl"), std::string::npos) << all;
    if (library == engine) {
      EXPECT_NE(all.find("libssl"), std::string::npos) << all;
      continue;
    }
    for (const char* heavy : {"libssl", "libcrypto", "libexpat"})
      EXPECT_EQ(all.find(heavy), std::string::npos) << heavy << ": " << all;
  }
}

// Logs in through the built component with a usable certificate while the
// libcurl it is told to load does not exist, twice (the second request
// meets the failure already recorded). Prints what the caller is told and
// returns 0 when both logins were refused with a text naming the library.
int LoginWithoutLibcurl() {
  TempDir dir;
  EVP_PKEY* key = NewKey();
  WriteKey(key, dir / "clave.key");
  WriteCertificate(key, dir / "certificado.crt");
  EVP_PKEY_free(key);
  setenv("QORBIX_TA_CACHE", (dir / "cache").c_str(), 1);
  setenv("QORBIX_CURL_LIBRARY", "libcurl-absent.so.4", 1);

  void* lib = dlopen(QORBIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 2;
  auto create = reinterpret_cast<DllCreateObjectFn>(dlsym(lib, kDllCreateObject));
  IUnknown* unknown = nullptr;
  if (create == nullptr || create(CLSID_Cowsaa, &unknown) != S_OK) return 3;
  void* object = nullptr;
  unknown->QueryInterface(IID_Iwsaa, &object);
  unknown->Release();
  Iwsaa* aa = static_cast<Iwsaa*>(object);
  int refusals = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    VARIANT_BOOL ok = VARIANT_TRUE;
    HRESULT hr = aa->Login(dir / "certificado.crt", dir / "clave.key", "wsfe",
                           "https://127.0.0.1:1/ws/services/LoginCms", &ok);
    std::string text;
    aa->ErrorDescription(&text);
    std::fprintf(stderr, "[%s]\n", text.c_str());
    if (hr == S_OK && ok == VARIANT_FALSE && text.find("libcurl-absent.so.4") != std::string::npos)
      ++refusals;
  }
  aa->Release();
  return refusals == 2 ? 0 : 1;
}

TEST(CurlLoading, MissingLibcurlRefusesTheRequestNamingIt) {
  // A fresh process: libcurl is loaded once per process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(LoginWithoutLibcurl()), ::testing::ExitedWithCode(0),
              "\\[Sin respuesta del servicio de autenticacion .*"
              "no se pudo cargar libcurl-absent\\.so\\.4");
}

}  // namespace
}  // namespace qorbix
