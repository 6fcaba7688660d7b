// Where the component is registered from, and registering it from the
// program's folder, on a class registry of the test's own.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "com/class_registry.h"
#include "registrar/registration.h"
#include "tests/support/process.h"

using namespace com;
using namespace registrar;

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override {
    registry_ = dir_ / "registry";
    setenv("VANDREL_REGISTRY", registry_.c_str(), 1);
  }
  void TearDown() override { unsetenv("VANDREL_REGISTRY"); }

  // A folder as it ships: the component and, when asked, regsvr.
  std::string Install(const std::string& name, bool with_regsvr = true) {
    std::string folder = dir_ / name + "/";
    fs::create_directories(folder);
    fs::copy_file(testing_support::TestComponentPath(), folder + kComponentFile);
    if (with_regsvr)
      fs::copy_file(testing_support::DistDir() + "/" + kRegsvrFile, folder + kRegsvrFile);
    return folder;
  }

  void RegisterFrom(const std::string& folder) {
    auto result =
        RunProcess({testing_support::DistDir() + "/regsvr", "/s", folder + kComponentFile});
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }

  // Runs a click's work, noting every change of the busy cursor.
  std::string Click(const std::string& own_folder, bool* registered) {
    return RegisterComponent(
        own_folder, [this](bool busy) { busy_.push_back(busy); }, registered);
  }

  TempDir dir_;
  std::string registry_;
  std::vector<bool> busy_;
};

TEST_F(RegistrationTest, NothingRegisteredGivesNoFolder) { EXPECT_EQ(FindRegisteredFolder(), ""); }

TEST_F(RegistrationTest, TheRegisteredLibrarysFolderIsFound) {
  std::string other = Install("other");
  RegisterFrom(other);
  EXPECT_EQ(FindRegisteredFolder(), other);
}

TEST_F(RegistrationTest, ARegisteredLibraryThatIsGoneGivesNoFolder) {
  std::string other = Install("other");
  RegisterFrom(other);
  fs::remove(other + kComponentFile);
  EXPECT_EQ(FindRegisteredFolder(), "");
}

// regsvr /u of a copy that is not the registered one leaves the
// registration, fails (silent or not, so a script sees it) and, unless
// silent, says which folder keeps the class.
TEST_F(RegistrationTest, UnregisteringAnotherCopyFailsAndNamesTheFolderThatKeepsIt) {
  std::string other = Install("other");
  std::string own = Install("own");
  RegisterFrom(other);
  std::string regsvr = testing_support::DistDir() + "/regsvr";
  auto quiet = RunProcess({regsvr, "/u", "/s", own + kComponentFile});
  EXPECT_EQ(quiet.exit_code, 5);
  EXPECT_EQ(quiet.err, "");
  auto told = RunProcess({regsvr, "/u", own + kComponentFile});
  EXPECT_EQ(told.exit_code, 5);
  EXPECT_NE(
      told.err.find("sigue registrado en la carpeta " + other.substr(0, other.size() - 1) + "."),
      std::string::npos)
      << told.err;
  EXPECT_EQ(FindRegisteredFolder(), other);
}

TEST_F(RegistrationTest, AClickRegistersTheOwnFolderOverAnother) {
  RegisterFrom(Install("other"));
  // No shell sees the folder's name, so none of this can change the command.
  std::string own = Install("it's \"my\" shop $(touch x) ; a b");
  bool registered = false;
  EXPECT_EQ(Click(own, &registered), "QORBIX registrado exitosamente en " + own);
  EXPECT_TRUE(registered);
  EXPECT_EQ(busy_, (std::vector<bool>{true, false}));
  EXPECT_EQ(FindRegisteredFolder(), own);
  EXPECT_NE(ReadFile(registry_).find("Cowsaa=" + own + kComponentFile), std::string::npos);
  EXPECT_FALSE(fs::exists(own + "x"));
}

TEST_F(RegistrationTest, AFolderSpelledInOtherCaseIsNotTheOwnFolderHere) {
  // The own folder lacks the component, so regsvr fails and the registry
  // keeps "APP/", a different folder on a case-sensitive file system.
  RegisterFrom(Install("APP"));
  fs::create_directories(dir_ / "app");
  fs::copy_file(testing_support::DistDir() + "/regsvr", dir_ / "app/regsvr");
  std::string own = dir_ / "app/";
  bool registered = true;
  EXPECT_EQ(Click(own, &registered),
            "QORBIX no pudo ser registrado. Si usa Windows Vista o superior "
            "verifique las instrucciones. " +
                own);
  EXPECT_FALSE(registered);
  EXPECT_EQ(FindRegisteredFolder(), dir_ / "APP/");
}

TEST_F(RegistrationTest, AFolderSpelledInOtherCaseThatIsTheOwnFolderCounts) {
  // Another spelling of the same folder, as a case-insensitive mount gives.
  std::string own = Install("app");
  ASSERT_EQ(symlink("app", (dir_ / "App").c_str()), 0);
  ASSERT_EQ(class_registry::RegisterClasses(ClassRegistryPaths{registry_, ""}, {"Cowsaa"},
                                            dir_ / "App/libqorbix.so"),
            "");
  std::string found = FindRegisteredFolder();
  EXPECT_EQ(found, dir_ / "App/");
  EXPECT_TRUE(SameFolder(found, own));
}

TEST_F(RegistrationTest, WithoutRegsvrTheClickSaysSoAndDoesNotWait) {
  RegisterFrom(Install("other"));
  std::string own = Install("app", false);
  bool registered = true;
  EXPECT_EQ(Click(own, &registered), "No se pudo ejecutar Regsvr32.exe");
  EXPECT_FALSE(registered);
  EXPECT_TRUE(busy_.empty());
  EXPECT_EQ(FindRegisteredFolder(), dir_ / "other/");
}

}  // namespace
