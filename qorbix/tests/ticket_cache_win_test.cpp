/*
 * Checks the ticket store on Windows, where privacy comes from access lists and not from mode
 * bits. The fixture gives each test its own folder, and helper functions turn a file's access list
 * into a short text that the tests compare with the one expected for the current user. Other tests
 * cover folder names in Unicode and the default place.
 */
#include "qorbix/config.h"
#include "qorbix/wsaa/ticket_cache.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "qorbix/iso_time.h"
#include "qorbix/tests/test_env.h"
#include "qorbix/text_win.h"

namespace qorbix {
namespace {

namespace fs = std::filesystem;

class TicketCacheWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps apart test programs running at once, and the tick count keeps apart
    // runs that reuse an id.
    dir_ = fs::temp_directory_path() / ("qorbix-test-" + std::to_string(GetCurrentProcessId()) +
                                        "-" + std::to_string(GetTickCount64()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

Ticket TicketExpiringAt(std::time_t when) {
  Ticket t;
  t.token = "dG9rZW4=";
  t.sign = "c2lnbg==";
  t.expiration = FormatIsoTime(when);
  ParseIsoTime(t.expiration, &t.expires);
  return t;
}

// Wine 8 keeps no access list on files: it answers with one made up from
// the Unix mode. The owner-only list is then checked on Windows only.
bool AccessListsAreKept() {
  // Wine's ntdll.dll exports this function and that of Windows does not, so finding it means wine.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

std::wstring UserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  BYTE buffer[512];
  DWORD size = sizeof buffer;
  GetTokenInformation(token, TokenUser, buffer, size, &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  // The SID lies in buffer, which TOKEN_USER points into, so closing the token above does not
  // affect it. The text is allocated by the call and has to be copied before LocalFree.
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// "protected, one ACE: <sid>" for an owner-only access list.
std::string AccessOf(const std::string& path) {
  // dacl points into sd, so it can be read only until sd is freed, and it must not be freed
  // itself.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return "unreadable";
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  std::string out = (control & SE_DACL_PROTECTED) ? "protected" : "inherits";
  out += ", " + std::to_string(dacl != nullptr ? dacl->AceCount : 0) + " ACE";
  void* ace = nullptr;
  // Only the first entry is spelled out; the count before it shows whether there are more.
  if (dacl != nullptr && GetAce(dacl, 0, &ace)) {
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    wchar_t* sid = nullptr;
    // SidStart is the first part of a SID that runs on past the end of the structure, so its
    // address is the SID's.
    ConvertSidToStringSidW(&allowed->SidStart, &sid);
    out += ": " + Utf8(sid) + (allowed->Mask == FILE_ALL_ACCESS ? " full" : " partial");
    LocalFree(sid);
  }
  LocalFree(sd);
  return out;
}

TEST_F(TicketCacheWin, KeepsTicketOwnerOnlyAndReplacesItWhole) {
  TicketCache cache(Path("a\\b\\qorbix"));
  const std::time_t now = std::time(nullptr);
  const std::string file = cache.FileFor("fp", "wsfe", "https://x/ws");
  ASSERT_TRUE(cache.Store(file, TicketExpiringAt(now + 3600)));
  // Stored twice so that the load must give the second expiry, and the folder must still hold one
  // file.
  ASSERT_TRUE(cache.Store(file, TicketExpiringAt(now + 7200)));
  Ticket got;
  ASSERT_TRUE(cache.Load(file, now, &got));
  EXPECT_EQ(got.token, "dG9rZW4=");
  EXPECT_EQ(got.expires, TicketExpiringAt(now + 7200).expires);

  // Nothing but the ticket is left behind.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(cache.folder())) {
    ++entries;
    EXPECT_EQ(e.path().extension(), ".ta");
  }
  EXPECT_EQ(entries, 1);
  if (AccessListsAreKept()) {
    const std::string only_user = "protected, 1 ACE: " + Utf8(UserSid()) + " full";
    EXPECT_EQ(AccessOf(cache.folder()), only_user);
    EXPECT_EQ(AccessOf(file), only_user);
  }

  cache.Forget(file);
  EXPECT_FALSE(cache.Load(file, now, &got));
}

TEST_F(TicketCacheWin, NarrowsAnExistingFolderOfOurs) {
  if (!AccessListsAreKept()) GTEST_SKIP() << "wine keeps no access lists";
  fs::create_directories(dir_ / "open");
  // rfind with position 0 finds the text only at the start, so this confirms that the folder does
  // not have the narrow list yet; otherwise the check after Store would prove nothing.
  EXPECT_NE(AccessOf(Path("open")).rfind("protected, 1 ACE", 0), 0u);
  TicketCache cache(Path("open"));
  ASSERT_TRUE(
      cache.Store(cache.FileFor("fp", "wsfe", "u"), TicketExpiringAt(std::time(nullptr) + 3600)));
  EXPECT_EQ(AccessOf(Path("open")).rfind("protected, 1 ACE", 0), 0u) << AccessOf(Path("open"));
}

// The environment is read in UTF-16, and the folder reaches the wide file
// functions whole: a name outside the ANSI code page survives.
TEST_F(TicketCacheWin, FolderNamedOutsideTheAnsiCodePage) {
  const std::wstring folder = dir_.wstring() + L"\\Datos \u00d1 \u0141\\tickets";
  ASSERT_EQ(_wputenv_s(L"QORBIX_TA_CACHE", folder.c_str()), 0);
  const Config config = ReadConfig();
  // Removed before the folder is checked, so that a failure there does not leave the setting to
  // later tests.
  UnsetEnv("QORBIX_TA_CACHE");
  EXPECT_EQ(config.ticket_folder, Utf8(folder));
  TicketCache cache(config.ticket_folder);
  ASSERT_TRUE(
      cache.Store(cache.FileFor("fp", "wsfe", "u"), TicketExpiringAt(std::time(nullptr) + 3600)));
  EXPECT_TRUE(fs::is_directory(fs::path(folder)));
}

TEST_F(TicketCacheWin, LivesUnderLocalAppDataUnlessConfigured) {
  // A configured folder wins over LOCALAPPDATA, so the setting is cleared before the default is
  // read.
  UnsetEnv("QORBIX_TA_CACHE");
  const std::string folder = ReadConfig().ticket_folder;
  const char* local = std::getenv("LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(folder, std::string(local) + "\\qorbix");
  SetEnv("QORBIX_TA_CACHE", "D:\\tickets");
  EXPECT_EQ(ReadConfig().ticket_folder, "D:\\tickets");
  UnsetEnv("QORBIX_TA_CACHE");
}

}  // namespace
}  // namespace qorbix
