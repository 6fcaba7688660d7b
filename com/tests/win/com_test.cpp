// The COM boundary under Windows, with kit_probe.dll beside this program:
// registration through the system's regsvr32, creation, text conversion,
// error info, unloading and unregistration.
#include <gtest/gtest.h>

#include <string>

#include "com/com.h"
#include "com/com_registration.h"
#include "com/regsvr_notice.h"
#include "com/tests/win/kit_probe.h"
#include "tests/support/win_test_support.h"

using namespace com;

namespace {

std::wstring ProbeDll() { return ProgramFolder() + L"kit_probe.dll"; }

// A value of a Software\Classes key of HKLM (or of `root`); "" when missing.
std::wstring ClassesValue(const std::wstring& key, const wchar_t* name = nullptr,
                          HKEY root = HKEY_LOCAL_MACHINE) {
  return RegistryText(root, L"Software\\Classes\\" + key, name);
}

// A copy of the probe in a folder of its own under the program's, made
// anew.
std::wstring ProbeCopy(const std::wstring& folder_name) {
  std::wstring folder = ProgramFolder() + folder_name;
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring copy = folder + L"\\kit_probe.dll";
  CopyFileW(ProgramFolder().append(L"kit_probe.dll").c_str(), copy.c_str(), FALSE);
  return copy;
}

const wchar_t kProbeClassKey[] = L"CLSID\\{5D9E253E-9FC7-4B02-B9C5-0CB72C3AF07C}";

class ComTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Regsvr32(L"/s \"" + ProbeDll() + L"\""), 0u); }
  static ComPtr<IKitProbe> Probe() {
    return CreateComInstance<IKitProbe>(CLSID_KitProbe, IID_IKitProbe);
  }
};

TEST_F(ComTest, RegistrationWritesTheClassWithTheDllsFullPath) {
  std::wstring path = ClassesValue(std::wstring(kProbeClassKey) + L"\\InprocServer32");
  EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, ProbeDll().c_str(), -1, TRUE), CSTR_EQUAL);
  EXPECT_EQ(ClassesValue(std::wstring(kProbeClassKey) + L"\\InprocServer32", L"ThreadingModel"),
            L"Apartment");
  EXPECT_EQ(ClassesValue(std::wstring(kProbeClassKey) + L"\\ProgID"), kProgIdKitProbe);
  EXPECT_EQ(ClassesValue(std::wstring(kProgIdKitProbe) + L"\\CLSID"),
            L"{5D9E253E-9FC7-4B02-B9C5-0CB72C3AF07C}");
}

TEST_F(ComTest, CreatedByClassIdAndByProgIdTextsRoundTrip) {
  const std::string text = "Año 2026: ñandú, €, 日本";
  ComPtr<IKitProbe> by_id = Probe();
  ComTextResult echoed;
  OleCheck(by_id->Echo(ComText(text), echoed.Out()), by_id.Get());
  EXPECT_EQ(echoed.Value(), text);

  ComPtr<IKitProbe> by_name(static_cast<IKitProbe*>(
      CreateComObject(std::string("VandrelTests.KitProbe"), IID_IKitProbe)));
  ComTextResult empty;
  OleCheck(by_name->Echo(ComText(""), empty.Out()), by_name.Get());
  EXPECT_EQ(empty.Value(), "");
}

TEST_F(ComTest, ErrorInfoReachesOleChecksException) {
  ComPtr<IKitProbe> probe = Probe();
  try {
    OleCheck(probe->Fail(ComText("Certificado vencido: ñ"), E_FAIL), probe.Get());
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message(), "Certificado vencido: ñ");
    EXPECT_EQ(e.Status(), E_FAIL);
  }
  // A failure without error info reads as its status, never as an earlier
  // failure's description left unread.
  probe->Fail(ComText("left unread"), E_FAIL);
  try {
    OleCheck(probe->Fail(ComText(""), E_INVALIDARG), probe.Get());
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_NE(e.Message(), "left unread");
    EXPECT_FALSE(e.Message().empty());
    EXPECT_EQ(e.Message().find("Error 0x"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Status(), E_INVALIDARG);
  }
}

TEST_F(ComTest, ServerUnloadsOnlyWithoutObjectsFactoriesOrLocks) {
  HMODULE dll = LoadLibraryW(ProbeDll().c_str());
  ASSERT_NE(dll, nullptr);
  auto can_unload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
  auto get_class = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  ASSERT_TRUE(can_unload != nullptr && get_class != nullptr);
  EXPECT_EQ(can_unload(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_class(CLSID_KitProbe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);
  IUnknown* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKitProbe, reinterpret_cast<void**>(&object)),
            S_OK);
  factory->LockServer(TRUE);
  factory->Release();
  EXPECT_EQ(can_unload(), S_FALSE);  // an object and a lock
  object->Release();
  EXPECT_EQ(can_unload(), S_FALSE);  // the lock
  ASSERT_EQ(get_class(CLSID_KitProbe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  factory->LockServer(FALSE);
  factory->Release();
  EXPECT_EQ(can_unload(), S_OK);

  EXPECT_EQ(get_class(IID_IKitProbe, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            CLASS_E_CLASSNOTAVAILABLE);
  FreeLibrary(dll);
}

TEST_F(ComTest, UnregistrationRemovesTheKeysOfThisCopyOnly) {
  // Another copy of the DLL does not remove what this one registered.
  std::wstring copy_folder = ProgramFolder() + L"kit_probe_copy\\";
  CreateDirectoryW(copy_folder.c_str(), nullptr);
  std::wstring copy = copy_folder + L"kit_probe.dll";
  ASSERT_TRUE(CopyFileW(ProbeDll().c_str(), copy.c_str(), FALSE));
  // ... and says so: regsvr32 /u of a copy that is not registered fails,
  // silent or not (wine's regsvr32 has no window: only its own command
  // line tells the server to speak).
  EXPECT_NE(Regsvr32(L"/u /s \"" + copy + L"\""), 0u);
  EXPECT_TRUE(
      SameFile(ClassesValue(std::wstring(kProbeClassKey) + L"\\InprocServer32"), ProbeDll()));
  // The same for the user's registration of another copy.
  std::wstring user_copy = ProbeCopy(L"kept_for_user");
  ASSERT_EQ(Regsvr32(L"/s /n /i:user \"" + user_copy + L"\""), 0u);
  EXPECT_NE(Regsvr32(L"/s /u /n /i:user \"" + copy + L"\""), 0u);
  EXPECT_EQ(
      ClassesValue(std::wstring(kProbeClassKey) + L"\\InprocServer32", nullptr, HKEY_CURRENT_USER),
      user_copy);
  ASSERT_EQ(Regsvr32(L"/s /u /n /i:user \"" + user_copy + L"\""), 0u);

  EXPECT_EQ(Regsvr32(L"/u /s \"" + ProbeDll() + L"\""), 0u);
  EXPECT_EQ(ClassesValue(std::wstring(kProbeClassKey) + L"\\InprocServer32"), L"");
  EXPECT_EQ(ClassesValue(std::wstring(kProgIdKitProbe) + L"\\CLSID"), L"");
  EXPECT_THROW(Probe(), EOleException);
}

// regsvr32 /n /i:user: the user's classes, with the same keys, and the
// machine's left alone; /u /n /i:user removes them again. The file is
// registered under its own name, whatever case regsvr32 was given.
TEST_F(ComTest, PerUserRegistrationWritesTheUsersClassesOnly) {
  std::wstring copy = ProbeCopy(L"per_user");
  std::wstring shouted = FolderOf(copy) + L"\\KIT_PROBE.DLL";
  ASSERT_EQ(Regsvr32(L"/s /n /i:user \"" + shouted + L"\""), 0u);
  std::wstring server = std::wstring(kProbeClassKey) + L"\\InprocServer32";
  EXPECT_EQ(ClassesValue(server, nullptr, HKEY_CURRENT_USER), copy);
  EXPECT_EQ(ClassesValue(server, L"ThreadingModel", HKEY_CURRENT_USER), L"Apartment");
  EXPECT_EQ(ClassesValue(std::wstring(kProbeClassKey) + L"\\ProgID", nullptr, HKEY_CURRENT_USER),
            kProgIdKitProbe);
  EXPECT_EQ(ClassesValue(std::wstring(kProgIdKitProbe) + L"\\CLSID", nullptr, HKEY_CURRENT_USER),
            L"{5D9E253E-9FC7-4B02-B9C5-0CB72C3AF07C}");
  EXPECT_TRUE(SameFile(ClassesValue(server), ProbeDll()));  // HKLM's as it was

  ASSERT_EQ(Regsvr32(L"/s /u /n /i:user \"" + copy + L"\""), 0u);
  EXPECT_EQ(ClassesValue(server, nullptr, HKEY_CURRENT_USER), L"");
  EXPECT_EQ(ClassesValue(std::wstring(kProgIdKitProbe) + L"\\CLSID", nullptr, HKEY_CURRENT_USER),
            L"");
  EXPECT_TRUE(SameFile(ClassesValue(server), ProbeDll()));
  // Neither place but these two.
  EXPECT_NE(Regsvr32(L"/s /n /i:everyone \"" + copy + L"\""), 0u);
}

TEST_F(ComTest, MachineRegistrationTakesTheFilesOwnName) {
  std::wstring copy = ProbeCopy(L"per_machine");
  ASSERT_EQ(Regsvr32(L"/s \"" + FolderOf(copy) + L"\\Kit_Probe.DLL\""), 0u);
  EXPECT_EQ(ClassesValue(std::wstring(kProbeClassKey) + L"\\InprocServer32"), copy);
  ASSERT_EQ(Regsvr32(L"/s /n /i:machine \"" + ProbeDll() + L"\""), 0u);
  EXPECT_TRUE(
      SameFile(ClassesValue(std::wstring(kProbeClassKey) + L"\\InprocServer32"), ProbeDll()));
}

// The server registered in the caller's folder wins, for the user or for
// the machine; from a folder without one, the machine's (here wine's
// only) registration serves and its folder is named.
TEST_F(ComTest, CreationPrefersTheServerRegisteredInTheGivenFolder) {
  std::wstring elsewhere = ProbeCopy(L"elsewhere");
  std::wstring own = ProbeCopy(L"own");
  ASSERT_EQ(Regsvr32(L"/s \"" + elsewhere + L"\""), 0u);
  ASSERT_EQ(Regsvr32(L"/s /n /i:user \"" + own + L"\""), 0u);
  auto folder_of = [](const std::wstring& dll) {
    return WideToUtf8(FolderOf(dll).c_str(), FolderOf(dll).size());
  };
  auto loaded = [](const std::wstring& dll) { return GetModuleHandleW(dll.c_str()) != nullptr; };

  std::string other = "not set";
  ComPtr<IKitProbe> probe(static_cast<IKitProbe*>(
      CreateComObjectPreferring(folder_of(own) + "\\", CLSID_KitProbe, IID_IKitProbe, &other)));
  EXPECT_EQ(other, "");
  EXPECT_TRUE(loaded(own));
  EXPECT_FALSE(loaded(elsewhere));

  std::wstring nowhere = FolderOf(ProbeCopy(L"unregistered"));
  ComPtr<IKitProbe> served(static_cast<IKitProbe*>(CreateComObjectPreferring(
      WideToUtf8(nowhere.c_str(), nowhere.size()), CLSID_KitProbe, IID_IKitProbe, &other)));
  EXPECT_EQ(other, folder_of(elsewhere));
  EXPECT_TRUE(loaded(elsewhere));

  EXPECT_EQ(Regsvr32(L"/s /u /n /i:user \"" + own + L"\""), 0u);
  EXPECT_EQ(Regsvr32(L"/s \"" + ProbeDll() + L"\""), 0u);
}

// The server speaks only inside regsvr32 run without /s, and then names
// the folder that keeps the registration and the command that removes it.
TEST(Regsvr32, OnlyAVisibleRegsvr32IsToldWhereTheClassStays) {
  struct Case {
    const wchar_t* command_line;
    bool shows;
  } cases[] = {
      {L"regsvr32 /u qorbix.dll", true},
      {L"\"C:\\Windows\\System32\\REGSVR32.EXE\" /U \"C:\\a b\\qorbix.dll\"", true},
      {L"regsvr32.exe /n /i:user /u qorbix.dll", true},
      {L"regsvr32 /u /s qorbix.dll", false},
      {L"regsvr32 -S /u qorbix.dll", false},
      {L"C:\\Windows\\System32\\regsvr32.exe /s /u /n /i:user qorbix.dll", false},
      {L"msiexec.exe /i shop.msi", false},
      {L"C:\\tools\\myregsvr32.exe /u qorbix.dll", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegsvrShowsMessages(c.command_line), c.shows)
        << WideToUtf8(c.command_line, wcslen(c.command_line));

  std::wstring machine = KeptRegistrationText(L"Qorbix.Cowsfev1", L"C:\\A\\qorbix.dll",
                                              L"C:\\Mi Negocio\\qorbix.dll", HKEY_LOCAL_MACHINE);
  EXPECT_NE(machine.find(L"sigue registrado para todos los usuarios de esta PC en la "
                         L"carpeta C:\\Mi Negocio."),
            std::wstring::npos);
  EXPECT_NE(machine.find(L"regsvr32 /u \"C:\\Mi Negocio\\qorbix.dll\""), std::wstring::npos);
  std::wstring user = KeptRegistrationText(L"Qorbix.Cowsfev1", L"C:\\A\\qorbix.dll",
                                           L"C:\\B\\qorbix.dll", HKEY_CURRENT_USER);
  EXPECT_NE(user.find(L"para este usuario en la carpeta C:\\B."), std::wstring::npos);
  EXPECT_NE(user.find(L"regsvr32 /u /n /i:user \"C:\\B\\qorbix.dll\""), std::wstring::npos);
}

TEST(Regsvr32, ExitCodesTellWhatFailed) {
  struct Case {
    std::wstring arguments;
    DWORD code;
  } cases[] = {
      {L"/s \"" + ProgramFolder() + L"no_such.dll\"", 3},  // does not load
      {L"/s kernel32.dll", 4},                             // no DllRegisterServer
  };
  for (const Case& c : cases) EXPECT_EQ(Regsvr32(c.arguments), c.code);
}

TEST(ComCreation, UnregisteredClassFailsWithTheStatusText) {
  // {00000000-...-0001}: no server serves it.
  const CLSID nobody = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  try {
    CreateComObject(nobody, IID_IUnknown);
    FAIL() << "created";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Status(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(e.Message(), "Class not registered");
  }
  EXPECT_THROW(CreateComObject(std::string("VandrelTests.Nobody"), IID_IUnknown), EOleException);
}

}  // namespace
