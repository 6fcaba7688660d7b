// Long paths, the module list of this process and folder identity, on
// Windows' own file system calls.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com/com.h"
#include "registrar/registration.h"
#include "platform/wide_win.h"
#include "tests/registrar/temp_folder_win.h"

using namespace com;
using namespace registrar;
using namespace platform;

namespace {

// A fresh folder with a long-named folder path and a component in it.
class PathsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both folder names are too long for the 8.3 form, so a file system that keeps short names
    // gives this path a second, different spelling.
    long_ = temp_.Folder("Shop Folder Long\\Sub Folder");
    CopyFileW(Widen(FixtureDll()).c_str(), Widen(long_ + "QORBIX.dll").c_str(), FALSE);
  }

  // GetShortPathNameW returns 0 when it fails, for instance on a missing path, and the size it
  // needs when the buffer is too small. Only a value between those is a length, and otherwise the
  // result is empty.
  static std::string ShortForm(const std::string& path) {
    wchar_t buf[MAX_PATH];
    DWORD n = GetShortPathNameW(Widen(path).c_str(), buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? Narrow(std::wstring(buf, n)) : "";
  }

  static std::string FixtureDll() { return REGISTRAR_MODULE_FIXTURE; }

  TempFolder temp_;
  std::string long_;  // the long folder, ending in "\"
};

TEST_F(PathsTest, ExpandLongPathGivesLongNamesOrThePathUnchanged) {
  std::string dll = long_ + "QORBIX.dll";
  std::string short_dll = ShortForm(dll);
  ASSERT_NE(short_dll, "");
  // If both spellings were equal, the rows below would pass even with an expansion that did
  // nothing.
  ASSERT_NE(short_dll, dll) << "the file system gives no short names";
  struct Case {
    std::string path, expected;
  } cases[] = {
      {short_dll, dll},
      {ShortForm(long_), long_},
      {dll, dll},
      // Any missing component leaves the whole path as it was given.
      {FolderPart(short_dll) + "gone.dll", FolderPart(short_dll) + "gone.dll"},
      {ShortForm(long_) + "Missing\\QORBIX.dll", ShortForm(long_) + "Missing\\QORBIX.dll"},
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandLongPath(c.path), c.expected) << c.path;
}

TEST_F(PathsTest, ExpandPathComponentStopsOnlyWhenTheComponentIsMissing) {
  // Only the last component changes.
  bool stop = true;
  std::string short_folder = ShortForm(long_);
  std::string parent = FolderPart(short_folder.substr(0, short_folder.size() - 1));
  EXPECT_EQ(ExpandPathComponent(short_folder, &stop), parent + "Sub Folder\\");
  EXPECT_FALSE(stop);
  EXPECT_EQ(ExpandPathComponent("C:\\", &stop), "C:\\");
  EXPECT_FALSE(stop);
  EXPECT_EQ(ExpandPathComponent(long_ + "Nope\\", &stop), long_ + "Nope\\");
  EXPECT_TRUE(stop);
}

// The paths are plain text and need not exist on the disk. The file name matches in any case, as
// Qorbix.DLL does, while the folder comes back spelled as it was listed.
TEST(ComponentModuleTest, TheLastComponentModuleInTheListGivesTheFolder) {
  struct Case {
    std::vector<std::string> modules;
    std::string expected;
  } cases[] = {
      {{"C:\\windows\\system32\\kernel32.dll", "C:\\shop\\registrar.exe"}, ""},
      {{}, ""},
      {{"C:\\old\\qorbix.dll", "C:\\windows\\system32\\ole32.dll", "C:\\shop\\QORBIX.dll"},
       "C:\\shop\\"},
      {{"C:\\shop\\QORBIX.dll", "C:\\old\\qorbix.dll"}, "C:\\old\\"},
      {{"D:\\Vandrel\\Qorbix.DLL"}, "D:\\Vandrel\\"},
      // The name decides, not a folder on the way.
      {{"C:\\qorbix.dll.d\\other.dll"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FolderOfComponentModule(c.modules), c.expected) << testing::PrintToString(c.modules);
}

TEST(ComponentModuleTest, FoldersAreTheSameIgnoringTheCaseOfAToZOnly) {
  EXPECT_TRUE(SameFolder("C:\\Shop\\", "C:\\Shop\\"));
  EXPECT_TRUE(SameFolder("C:\\Shop\\", "c:\\SHOP\\"));
  EXPECT_FALSE(SameFolder("C:\\Shop\\", "C:\\Shop2\\"));
  // In UTF-8 the two letters differ in their second byte, b1 against 91, which folding A to Z
  // leaves alone. The o and O after them do fold, so that byte alone keeps the folders apart.
  EXPECT_FALSE(SameFolder("C:\\A\xc3\xb1o\\", "C:\\A\xc3\x91O\\"));  // "Año", "AÑO"
  EXPECT_FALSE(SameFolder("C:\\Shop\\", ""));
}

TEST_F(PathsTest, TheModuleListShowsTheLaterOfTwoLoadedComponents) {
  std::wstring old_dll = Widen(temp_.Folder("Old") + "qorbix.dll");
  ASSERT_TRUE(CopyFileW(Widen(FixtureDll()).c_str(), old_dll.c_str(), FALSE));
  // Loaded through the short form, as a registry entry may name it.
  HMODULE first = LoadLibraryW(old_dll.c_str());
  // The full path matters: given just a file name, Windows would hand back the module of that name
  // already loaded, and the list would hold one component instead of two.
  HMODULE second = LoadLibraryW(Widen(ShortForm(long_ + "QORBIX.dll")).c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  std::vector<std::string> modules = LoadedModulePaths();
  std::string found = FolderOfComponentModule(modules);
  // The paths were copied out as strings, so the DLLs can go before the checks. While loaded,
  // their files could not be deleted with the temporary folder.
  FreeLibrary(second);
  FreeLibrary(first);
  // The second DLL was loaded by its short path, yet the folder has to come back in its long form.
  EXPECT_EQ(found, long_) << testing::PrintToString(modules);
  ASSERT_FALSE(modules.empty());
  EXPECT_TRUE(SameFolder(FolderPart(modules.front()), OwnFolder()))
      << "the program itself comes first";
}

}  // namespace
