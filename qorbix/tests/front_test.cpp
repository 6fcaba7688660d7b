// The registered library's objects are fronts: created without the engine,
// which they load from their own folder at their first operation.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "component/api/iwsaa.h"
#include "component/api/iwsfev1.h"
#include "com/com.h"
#include "tests/support/process.h"

using namespace com;

namespace {

using testing_support::DistDir;
using testing_support::ProcessOptions;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The engine's path when it is loaded in this process, else "".
std::string LoadedEngine() {
  for (const std::string& module : LoadedModulePaths())
    if (module.size() >= 20 && module.compare(module.size() - 20, 20, "/libqorbix-engine.so") == 0)
      return module;
  return "";
}

TEST(Front, WithoutItsEngineTheFirstOperationFailsNamingIt) {
  // libqorbix.so alone in a folder, registered from there; the current
  // folder holds a good engine, which must not be taken instead.
  TempDir dir;
  WriteFile(dir / "libqorbix.so", ReadFile(QORBIX_LIBRARY));
  ProcessOptions o;
  o.env = {{"VANDREL_REGISTRY", dir / "registry"}};
  ASSERT_EQ(RunProcess({DistDir() + "/regsvr", "/s", dir / "libqorbix.so"}, o).exit_code, 0);
  const ClassRegistryPaths registry{dir / "registry", ""};
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(DistDir());
  const std::string expected =
      "No se pudo cargar el motor del componente "
      "libqorbix-engine.so (" +
      dir / "libqorbix-engine.so";

  ComPtr<Iwsfev1> fe = CreateComInstance<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1, registry);
  ComPtr<Iwsaa> aa = CreateComInstance<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa, registry);
  void* again = nullptr;
  ASSERT_EQ(fe->QueryInterface(IID_IUnknown, &again), S_OK);
  static_cast<IUnknown*>(again)->Release();
  std::string text;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_TRUE(Failed(fe->Cuit(20111111112)));
    fe->GetErrorInfo(&text);
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    EXPECT_NE(text.find("No such file"), std::string::npos) << text;
  }
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_TRUE(Failed(aa->Login("certificado.crt", "clave.key", "wsfe",
                               "https://127.0.0.1:1/ws/services/LoginCms", &ok)));
  EXPECT_EQ(ok, VARIANT_TRUE);  // untouched: the call did not happen
  aa->GetErrorInfo(&text);
  EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
  EXPECT_EQ(LoadedEngine(), "");

  std::filesystem::current_path(cwd);
}

// Creates a Cowsfev1 through the built library and checks when the engine
// comes in. Returns 0 when it was loaded by the first operation, not
// before, and from the library's own folder.
int EngineLoadedAtFirstOperation() {
  void* lib = dlopen(QORBIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 2;
  auto create = reinterpret_cast<DllCreateObjectFn>(dlsym(lib, kDllCreateObject));
  IUnknown* unknown = nullptr;
  if (create == nullptr || create(CLSID_Cowsfev1, &unknown) != S_OK) return 3;
  void* object = nullptr;
  unknown->QueryInterface(IID_Iwsfev1, &object);
  unknown->AddRef();
  unknown->Release();
  unknown->Release();
  Iwsfev1* fe = static_cast<Iwsfev1*>(object);
  std::string text;
  fe->GetErrorInfo(&text);  // answered by the front itself
  if (!LoadedEngine().empty()) return 4;
  if (fe->ResetInvoice() != S_OK) return 5;
  std::string engine = LoadedEngine();
  std::fprintf(stderr, "[%s]\n", engine.c_str());
  fe->Release();
  return engine == FolderOf(QORBIX_LIBRARY) + "libqorbix-engine.so" ? 0 : 1;
}

TEST(Front, EngineIsLoadedByTheFirstOperationFromTheLibrarysFolder) {
  // A fresh process: the engine, once loaded, stays.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(EngineLoadedAtFirstOperation()), ::testing::ExitedWithCode(0),
              "libqorbix-engine\\.so\\]");
}

}  // namespace
