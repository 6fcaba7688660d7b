#include <gtest/gtest.h>

#include <cstdlib>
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
    setenv("VANDREL_REGISTRY", (dir_ / "classes").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VANDREL_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(Registry, RegisterReplacesAndUnregisterOnlyItsOwn) {
  using namespace class_registry;
  EXPECT_EQ(LookupLibrary("Cowsfev1"), "");
  EXPECT_EQ(RegisterClasses({"Cowsfev1", "Cowsaa"}, "/a/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary("cowsfev1"), "/a/libqorbix.so");
  EXPECT_EQ(RegisterClasses({"Cowsfev1", "Cowsaa"}, "/b/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary("Cowsaa"), "/b/libqorbix.so");
  EXPECT_EQ(UnregisterClasses({"Cowsfev1", "Cowsaa"}, "/a/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary("Cowsaa"), "/b/libqorbix.so");
  EXPECT_EQ(UnregisterClasses({"Cowsfev1", "Cowsaa"}, "/b/libqorbix.so"), "");
  EXPECT_EQ(LookupLibrary("Cowsaa"), "");
}

TEST_F(Registry, CreationFailuresRaise) {
  EXPECT_THROW(CreateComObject("Cowsfev1", "Iwsfev1"), EOleException);
  class_registry::RegisterClasses({"Cowsfev1"}, (dir_ / "missing.so").string());
  EXPECT_THROW(CreateComObject("Cowsfev1", "Iwsfev1"), EOleException);
}

}  // namespace
