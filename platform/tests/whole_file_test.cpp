// Reading a file whole, and the private file written once: what both
// builds promise for the issuer's key.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/stat.h>
#endif

#include "platform/exception.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vandrel-whole-file-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  int Entries() const {
    int n = 0;
    for (auto it = fs::directory_iterator(dir_); it != fs::directory_iterator(); ++it) ++n;
    return n;
  }

  fs::path dir_;
};

#ifdef _WIN32
// "protected, 1 ACE, the user" for an owner-only access list. Wine keeps
// no access lists (it makes one up from the Unix mode): checked on
// Windows only.
bool OwnerOnly(const std::string& path) {
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) return true;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  void* ace = nullptr;
  HANDLE token = nullptr;
  BYTE user[512];
  DWORD size = sizeof user;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  GetTokenInformation(token, TokenUser, user, size, &size);
  CloseHandle(token);
  const bool only = (control & SE_DACL_PROTECTED) && dacl != nullptr && dacl->AceCount == 1 &&
                    GetAce(dacl, 0, &ace) &&
                    EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart,
                             reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
  LocalFree(sd);
  return only;
}
#else
bool OwnerOnly(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600;
}
#endif

TEST_F(WholeFile, PrivateFileIsWrittenOnceAndOwnerOnly) {
#ifndef _WIN32
  umask(0);  // the mode is the file's own, whatever the process allows
#endif
  const std::string key = Path("clave.key");
  ASSERT_TRUE(CreatePrivateFile(key, "first"));
  EXPECT_TRUE(OwnerOnly(key));
  EXPECT_FALSE(CreatePrivateFile(key, "second"));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(key, 100, &read));
  EXPECT_EQ(read, "first");
  EXPECT_EQ(Entries(), 1);  // no temporary left behind
  EXPECT_THROW(CreatePrivateFile(Path("missing/clave.key"), "x"), EInOutError);
  EXPECT_EQ(Entries(), 1);
}

TEST_F(WholeFile, ReadsSmallFilesWholeAndRefusesLargeOnes) {
  std::string read = "stale";
  EXPECT_FALSE(ReadWholeFile(Path("none"), 10, &read));
  std::ofstream(Path("ten"), std::ios::binary) << "0123456789";
  ASSERT_TRUE(ReadWholeFile(Path("ten"), 10, &read));
  EXPECT_EQ(read, "0123456789");
  EXPECT_THROW(ReadWholeFile(Path("ten"), 9, &read), EInOutError);
  std::ofstream(Path("empty"), std::ios::binary).flush();
  ASSERT_TRUE(ReadWholeFile(Path("empty"), 10, &read));
  EXPECT_EQ(read, "");
}

// Names outside the ANSI code page (UTF-8 "ñ"), both in the folder's path
// and in a file's: listed as written, subfolders left out.
TEST_F(WholeFile, ListsTheFilesOfAFolder) {
  const std::string folder = Path("carpeta-a\xc3\xb1o");
  EXPECT_TRUE(FileNames(folder).empty());
  MakeFolder(folder);
  MakeFolder(folder + "/sub");
  WriteWholeFile(folder + "/H-\xc3\xb1.txt", "x");
  WriteWholeFile(folder + "/b.txt", "y");
  std::vector<std::string> names = FileNames(folder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"H-\xc3\xb1.txt", "b.txt"}));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(folder + "/" + names[0], 10, &read));
  EXPECT_EQ(read, "x");
}

}  // namespace
