/*
 * Exercises the class registry and the creation of components against a registry file in a
 * temporary folder named after the process. The fixture sets only the override path and removes
 * the folder after each test, so no test sees another's entries.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/class_registry.h"
#include "platform/com.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("registry-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    paths_.override_file = (dir_ / "classes").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  ClassRegistryPaths paths_;
};

TEST_F(Registry, RegisterReplacesAndUnregisterOnlyItsOwn) {
  using namespace class_registry;
  // The fixture makes the folder but no file, so this also covers a registry that does not exist
  // yet.
  EXPECT_EQ(LookupLibrary(paths_, "Cowsfev1"), "");
  EXPECT_EQ(RegisterClasses(paths_, {"Cowsfev1", "Cowsaa"}, "/a/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary(paths_, "cowsfev1"), "/a/libqorbix.so");
  EXPECT_EQ(RegisterClasses(paths_, {"Cowsfev1", "Cowsaa"}, "/b/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary(paths_, "Cowsaa"), "/b/libqorbix.so");
  // The classes now belong to /b, so unregistering /a reports no error and leaves them in place.
  EXPECT_EQ(UnregisterClasses(paths_, {"Cowsfev1", "Cowsaa"}, "/a/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary(paths_, "Cowsaa"), "/b/libqorbix.so");
  EXPECT_EQ(UnregisterClasses(paths_, {"Cowsfev1", "Cowsaa"}, "/b/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary(paths_, "Cowsaa"), "");
}

TEST(RegistryPaths, OverrideThenTheUsersFile) {
  ClassRegistryPaths p = MakeClassRegistryPaths("/r/classes", "/x", "/home/shop");
  EXPECT_EQ(p.override_file, "/r/classes");
  EXPECT_EQ(p.user_file, "/x/vandrel/classes");
  // A relative configuration folder is passed over for .config under the home folder.
  EXPECT_EQ(MakeClassRegistryPaths("", "relative", "/home/shop").user_file,
            "/home/shop/.config/vandrel/classes");
  EXPECT_EQ(MakeClassRegistryPaths("", "", "").user_file, "");
}

TEST_F(Registry, CreationFailuresRaise) {
  EXPECT_THROW(CreateComObject("Cowsfev1", "Iwsfev1", paths_), EOleException);
  // Now the class is found but its library is not there, a different failure with the same
  // exception.
  class_registry::RegisterClasses(paths_, {"Cowsfev1"}, (dir_ / "missing.so").string());
  EXPECT_THROW(CreateComObject("Cowsfev1", "Iwsfev1", paths_), EOleException);
}

}  // namespace
