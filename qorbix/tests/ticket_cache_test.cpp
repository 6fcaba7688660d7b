/*
 * Checks how login tickets are kept on disk: one file for each certificate, service and endpoint,
 * open to its owner only, and loaded only while enough time is left. The tests store a ticket,
 * load it with a chosen current time, and look at the permissions and the folder. The last test
 * covers where that folder comes from.
 */
#include "qorbix/config.h"
#include "qorbix/wsaa/ticket_cache.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "qorbix/iso_time.h"
#include "tests/support/process.h"

namespace qorbix {
namespace {

using testing_support::TempDir;

// The expiry goes through text and back, so expires holds the seconds that the text gives. The
// line break in the token must survive a file that is made of lines.
Ticket TicketExpiringAt(std::time_t when) {
  Ticket t;
  t.token = "dG9rZW4=\nline2";
  t.sign = "c2lnbg%3D";
  t.expiration = FormatIsoTime(when);
  ParseIsoTime(t.expiration, &t.expires);
  return t;
}

int ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : -1;
}

TEST(TicketCache, KeepsTicketOwnerOnlyUntilTenMinutesBeforeExpiry) {
  TempDir dir;
  TicketCache cache(dir / "a/b/qorbix");
  const std::time_t now = std::time(nullptr);
  std::string file = cache.FileFor("fp", "wsfe", "https://x/ws/services/LoginCms");
  Ticket stored = TicketExpiringAt(now + 12 * 3600);
  ASSERT_TRUE(cache.Store(file, stored));
  EXPECT_EQ(ModeOf(cache.folder()), 0700);
  EXPECT_EQ(ModeOf(file), 0600);

  Ticket loaded;
  ASSERT_TRUE(cache.Load(file, now, &loaded));
  EXPECT_EQ(loaded.token, stored.token);
  EXPECT_EQ(loaded.sign, stored.sign);
  EXPECT_EQ(loaded.expires, stored.expires);

  // Usable until ten minutes before it expires, not after.
  EXPECT_TRUE(cache.Load(file, stored.expires - 601, &loaded));
  // The default margin is 600 seconds: with 601 left the ticket loads, with 600 it does not.
  EXPECT_FALSE(cache.Load(file, stored.expires - 600, &loaded));
  // Asked for with no margin (WSAA grants no other), until it expires.
  EXPECT_TRUE(cache.Load(file, stored.expires - 1, &loaded, 0));
  EXPECT_FALSE(cache.Load(file, stored.expires, &loaded, 0));

  // Replaced in place, with no temporary file left behind.
  ASSERT_TRUE(cache.Store(file, TicketExpiringAt(now + 3600)));
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(cache.folder())) ++files, (void)e;
  EXPECT_EQ(files, 1);

  cache.Forget(file);
  EXPECT_FALSE(cache.Load(file, now, &loaded));
}

TEST(TicketCache, OneTicketPerCertificateServiceAndEndpoint) {
  TicketCache cache("/unused");
  std::string base = cache.FileFor("fp", "wsfe", "https://a/x");
  EXPECT_NE(base, cache.FileFor("fp2", "wsfe", "https://a/x"));
  EXPECT_NE(base, cache.FileFor("fp", "wsfex", "https://a/x"));
  EXPECT_NE(base, cache.FileFor("fp", "wsfe", "https://b/x"));
  EXPECT_EQ(base, cache.FileFor("fp", "wsfe", "https://a/x"));
}

TEST(TicketCache, IgnoresDamagedFilesAndNarrowsAnOpenFolder) {
  TempDir dir;
  std::string folder = dir / "cache";
  // Starts wider than 0700, so the final check shows that Store narrowed it.
  mkdir(folder.c_str(), 0755);
  TicketCache cache(folder);
  std::string file = cache.FileFor("fp", "wsfe", "u");
  Ticket t;
  // An empty file, one without a sign, one whose expiry is not a time and one with another first
  // line each count as no ticket. Store can still write over the damaged file.
  for (const char* junk :
       {"", "qorbix-ticket 1\ntoken=x\n", "qorbix-ticket 1\ntoken=x\nsign=y\nexpiration=soon\n",
        "something else\n"}) {
    testing_support::WriteFile(file, junk);
    EXPECT_FALSE(cache.Load(file, std::time(nullptr), &t)) << junk;
  }
  ASSERT_TRUE(cache.Store(file, TicketExpiringAt(std::time(nullptr) + 7200)));
  EXPECT_EQ(ModeOf(folder), 0700);
}

TEST(TicketCache, FolderFromSettingThenUserCache) {
  const char* home = std::getenv("HOME");
  std::string saved_home = home != nullptr ? home : "";
  setenv("QORBIX_TA_CACHE", "/tmp/somewhere", 1);
  EXPECT_EQ(ReadConfig().ticket_folder, "/tmp/somewhere");
  // Each setting is removed so that the next source in the order shows: QORBIX_TA_CACHE, then
  // XDG_CACHE_HOME, then HOME.
  unsetenv("QORBIX_TA_CACHE");
  setenv("XDG_CACHE_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(ReadConfig().ticket_folder, "/tmp/xdg/qorbix");
  unsetenv("XDG_CACHE_HOME");
  setenv("HOME", "/home/shop", 1);
  EXPECT_EQ(ReadConfig().ticket_folder, "/home/shop/.cache/qorbix");
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace qorbix
