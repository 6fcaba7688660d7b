// Where the component is registered from, and registering it from the
// program's folder, with the component's COM classes, Windows' Regsvr32.exe
// and the registry. The registry is the wine prefix's, so these tests run
// in a prefix of their own (own_prefix.sh).
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com/com.h"
#include "tests/support/win_test_support.h"
#include "registrar/registration.h"
#include "platform/wide_win.h"
#include "tests/registrar/temp_folder_win.h"

using namespace com;
using namespace registrar;
using namespace platform;

namespace {

namespace fs = std::filesystem;

// Runs the system's Regsvr32.exe silently and returns its exit code.
DWORD Regsvr32(const std::string& arguments) { return ::Regsvr32(L"/s " + Widen(arguments)); }

class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    for (const std::string& dll : registered_) Regsvr32("/u \"" + dll + "\"");
    // Lets go of the DLLs, so that their folders can be removed.
    CoFreeUnusedLibraries();
  }

  // A folder as it ships: the component in it, unless told otherwise.
  std::string Install(const std::string& name, bool with_component = true) {
    std::string folder = temp_.Folder(name);
    if (with_component)
      fs::copy_file(Widen(REGISTRAR_TEST_COMPONENT), Widen(folder + kComponentFile));
    return folder;
  }

  void RegisterFrom(const std::string& dll) {
    registered_.push_back(dll);
    ASSERT_EQ(Regsvr32("\"" + dll + "\""), 0u) << dll;
  }

  std::string Click(const std::string& own_folder, bool* registered) {
    registered_.push_back(own_folder + kComponentFile);
    return RegisterComponent(
        own_folder, [this](bool busy) { busy_.push_back(busy); }, registered);
  }

  TempFolder temp_;
  std::vector<std::string> registered_;
  std::vector<bool> busy_;
};

TEST_F(RegistrationTest, TheRegisteredFolderIsFoundUntilItsDllIsGone) {
  EXPECT_EQ(FindRegisteredFolder(), "");
  std::string other = Install("other");
  RegisterFrom(other + kComponentFile);
  EXPECT_EQ(FindRegisteredFolder(), other);
  CoFreeUnusedLibraries();
  ASSERT_TRUE(DeleteFileW(Widen(other + kComponentFile).c_str())) << "the DLL is still loaded";
  EXPECT_EQ(FindRegisteredFolder(), "");
}

TEST_F(RegistrationTest, AClickRegistersTheOwnFolderOverAnother) {
  RegisterFrom(Install("other") + kComponentFile);
  EXPECT_EQ(FindRegisteredFolder(), temp_.Folder("other"));
  std::string own = Install("it's my shop & (1) ^ \xc3\xb1");
  bool registered = false;
  EXPECT_EQ(Click(own, &registered), "QORBIX registrado exitosamente en " + own);
  EXPECT_TRUE(registered);
  EXPECT_EQ(busy_, (std::vector<bool>{true, false}));
  EXPECT_EQ(FindRegisteredFolder(), own);
}

// Not elevated, a click registers for the user alone (HKCU), over the
// machine's registration of another folder, and says so, under the file's
// own name as it ships. Wine does not merge HKCU's classes: the copy is
// found as vandrel.exe finds it.
TEST_F(RegistrationTest, AClickForTheUserWritesTheUsersClasses) {
  RegisterFrom(Install("other") + kComponentFile);
  std::string own = Install("user");
  bool registered = false;
  std::string message = RegisterComponent(
      own, [](bool) {}, &registered, Scope::kUser);
  EXPECT_EQ(message, "QORBIX registrado exitosamente en " + own +
                         ", solo para este usuario (no hacen falta derechos de "
                         "administrador).");
  EXPECT_TRUE(registered);
  wchar_t value[1024];
  DWORD size = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER,
                         L"Software\\Classes\\CLSID\\{687598D0-D442-4C8F-A89D-"
                         L"B817EFB62C7E}\\InprocServer32",
                         nullptr, RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(Narrow(value), own + "qorbix.dll");
  EXPECT_EQ(FindRegisteredFolder(own), own);
  EXPECT_EQ(FindRegisteredFolder(), temp_.Folder("other"));  // the machine's
  ::Regsvr32(L"/s /u /n /i:user \"" + Widen(own + kComponentFile) + L"\"");
}

// The dialog's instructions still ask for an administrator; run without
// one, where the click registers for the user, they go on to say that this
// needs none. Wine runs every program elevated, so the text is read here.
TEST(RegistrarInstructions, NotElevatedTheyAddThatTheUsersRegistrationNeedsNoAdministrator) {
  std::string machine = InstructionsText(Scope::kMachine);
  EXPECT_NE(machine.find("ejecute esta aplicación en modo \nadministrador"), std::string::npos);
  EXPECT_EQ(machine.find("este usuario"), std::string::npos);
  EXPECT_EQ(InstructionsText(Scope::kUser),
            machine +
                "\n- Sin modo administrador, QORBIX se registra solo para este usuario: para eso "
                "no hace falta ser administrador.");
}

TEST_F(RegistrationTest, WithoutTheComponentInTheOwnFolderNothingChanges) {
  std::string other = Install("other");
  RegisterFrom(other + kComponentFile);
  std::string own = Install("app", false);
  bool registered = true;
  EXPECT_EQ(Click(own, &registered),
            "QORBIX no pudo ser registrado. Si usa Windows Vista o superior "
            "verifique las instrucciones. " +
                own);
  EXPECT_FALSE(registered);
  EXPECT_EQ(FindRegisteredFolder(), other);
}

TEST_F(RegistrationTest, AShortOrOtherwiseSpelledRegistrationIsTheOwnFolder) {
  std::string own = Install("Shop Folder Long");
  wchar_t short_path[MAX_PATH];
  DWORD n = GetShortPathNameW(Widen(own + kComponentFile).c_str(), short_path, MAX_PATH);
  ASSERT_GT(n, 0u);
  // Short names come back long.
  RegisterFrom(Narrow(std::wstring(short_path, n)));
  EXPECT_EQ(FindRegisteredFolder(), own);
  CoFreeUnusedLibraries();
  // Long names keep the letters they were registered with, and still are
  // the own folder.
  RegisterFrom(FoldAsciiCase(own) + kComponentFile);
  std::string found = FindRegisteredFolder();
  EXPECT_EQ(FoldAsciiCase(found), FoldAsciiCase(own));
  EXPECT_TRUE(SameFolder(found, own));
}

}  // namespace
