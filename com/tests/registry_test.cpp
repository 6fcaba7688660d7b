/*
 * Tests the class registry on files in a temporary folder, then the notice for regsvr's user, the
 * choice of registry paths and the failures of object creation. The registry calls report success
 * as an empty string, and a lookup gives an empty string for a class it does not find, so "" is
 * expected in both senses here.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "com/class_registry.h"
#include "com/com.h"
#include "com/regsvr_notice.h"

using namespace com;

namespace {

// Gives a test its own folder and an override file in it, so the registrations of the real user
// are not touched. The process id keeps test programs running at the same time apart; tests within
// one process reuse the path, which TearDown has emptied.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("registry-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    paths_.override_file = (dir_ / "classes").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  ClassRegistryPaths paths_;
};

TEST_F(Registry, RegisterReplacesAndUnregisterOnlyItsOwn) {
  using namespace class_registry;
  // The file does not exist yet, which reads as no entry, not as an error.
  EXPECT_EQ(LookupLibrary(paths_, "Cowsfev1"), "");
  EXPECT_EQ(RegisterClasses(paths_, {"Cowsfev1", "Cowsaa"}, "/a/libqorbix.so"), "");
  // Registered as "Cowsfev1": the lookup ignores case.
  EXPECT_EQ(LookupLibrary(paths_, "cowsfev1"), "/a/libqorbix.so");
  EXPECT_EQ(RegisterClasses(paths_, {"Cowsfev1", "Cowsaa"}, "/b/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary(paths_, "Cowsaa"), "/b/libqorbix.so");
  // Another copy's entries stay, and the caller learns which copy keeps
  // them, so that the removal is not reported as done.
  KeptClass kept;
  // Removing nothing still counts as success, so `kept` is the sole sign of it. Both classes stay
  // with /b, and the first one asked for is named.
  EXPECT_EQ(UnregisterClasses(paths_, {"Cowsfev1", "Cowsaa"}, "/a/libqorbix.so", &kept), "");
  EXPECT_EQ(LookupLibrary(paths_, "Cowsaa"), "/b/libqorbix.so");
  EXPECT_EQ(kept.class_name, "Cowsfev1");
  EXPECT_EQ(kept.library, "/b/libqorbix.so");
  // `kept` still holds /b's entry from the call before; a removal that leaves nothing behind must
  // clear it.
  EXPECT_EQ(UnregisterClasses(paths_, {"Cowsfev1", "Cowsaa"}, "/b/libqorbix.so", &kept), "");
  EXPECT_EQ(LookupLibrary(paths_, "Cowsaa"), "");
  EXPECT_EQ(kept.library, "");
}

// The library speaks only inside regsvr run without /s, naming the folder
// that keeps the class and the command that removes it there.
TEST(RegsvrNotice, OnlyAVisibleRegsvrIsToldWhereTheClassStays) {
  struct Case {
    std::vector<std::string> args;
    bool shows;
  } cases[] = {
      {{"./regsvr", "/u", "libqorbix.so"}, true},
      {{"/opt/shop/regsvr", "-u", "/opt/shop/libqorbix.so"}, true},
      {{"regsvr", "/u", "/s", "libqorbix.so"}, false},
      {{"regsvr", "-s", "/u", "libqorbix.so"}, false},
      {{"/usr/bin/vandrel", "aut"}, false},
      {{"./myregsvr", "/u", "libqorbix.so"}, false},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegsvrShowsMessages(c.args), c.shows) << testing::PrintToString(c.args);
  // The folder has a space in it, so the command has to quote the path.
  EXPECT_EQ(KeptRegistrationText("Cowsfev1", "/a/libqorbix.so", "/mi negocio/libqorbix.so"),
            "No se quitó el registro: Cowsfev1 sigue registrado en la carpeta /mi negocio. "
            "Este archivo (/a/libqorbix.so) es otra copia. Para quitar el registro, "
            "ejecute: regsvr /u \"/mi negocio/libqorbix.so\"");
}

// The copy registered in a given folder is found in the user's file or the
// system's, whichever names it; the plain lookup keeps the user's first.
TEST_F(Registry, TheCopyInAGivenFolderIsFoundInEitherFile) {
  using namespace class_registry;
  // The folders are made but the libraries are not: a lookup goes by the registered path and does
  // not need the file.
  for (const char* folder : {"own", "other", "elsewhere"})
    std::filesystem::create_directories(dir_ / folder);
  std::string own = (dir_ / "own/libqorbix.so").string();
  std::string other = (dir_ / "other/libqorbix.so").string();
  // The override is empty, so the user's and the system's files are both consulted. They name
  // different copies: `other` in the user's, `own` in the system's.
  ClassRegistryPaths user{"", (dir_ / "user").string(), (dir_ / "system").string()};
  ClassRegistryPaths system{"", "", user.system_file};
  ASSERT_EQ(RegisterClasses({user.user_file, ""}, {"Cowsfev1"}, other), "");
  ASSERT_EQ(RegisterClasses({user.system_file, ""}, {"Cowsfev1"}, own), "");
  EXPECT_EQ(LookupLibrary(user, "Cowsfev1"), other);
  // The user's entry comes first but lies in another folder, so the search goes on to the
  // system's; the trailing slash makes no difference.
  EXPECT_EQ(LookupLibraryIn(user, "Cowsfev1", (dir_ / "own").string() + "/"), own);
  EXPECT_EQ(LookupLibraryIn(user, "Cowsfev1", (dir_ / "other").string()), other);
  EXPECT_EQ(LookupLibraryIn(user, "Cowsfev1", (dir_ / "elsewhere").string()), "");
  // `system` has no user file, and `other` is registered just there.
  EXPECT_EQ(LookupLibraryIn(system, "Cowsfev1", (dir_ / "other").string()), "");
  EXPECT_EQ(LookupLibraryIn(user, "Cowsaa", (dir_ / "own").string()), "");
}

TEST(RegistryPaths, OverrideThenTheUsersFile) {
  ClassRegistryPaths p = MakeClassRegistryPaths("/r/classes", "/x", "/home/shop");
  EXPECT_EQ(p.override_file, "/r/classes");
  EXPECT_EQ(p.user_file, "/x/vandrel/classes");
  // A relative configuration folder is passed over for .config under the home folder; with no home
  // either, there is no user file.
  EXPECT_EQ(MakeClassRegistryPaths("", "relative", "/home/shop").user_file,
            "/home/shop/.config/vandrel/classes");
  EXPECT_EQ(MakeClassRegistryPaths("", "", "").user_file, "");
}

TEST_F(Registry, CreationFailuresRaise) {
  // First no entry at all, then an entry whose library does not exist: both must end in the same
  // exception type.
  EXPECT_THROW(CreateComObject("Cowsfev1", "Iwsfev1", paths_), EOleException);
  class_registry::RegisterClasses(paths_, {"Cowsfev1"}, (dir_ / "missing.so").string());
  EXPECT_THROW(CreateComObject("Cowsfev1", "Iwsfev1", paths_), EOleException);
}

}  // namespace
