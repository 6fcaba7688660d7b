// Paths as the file system names them, the module scan and folder identity.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "registrar/registration.h"
#include "tests/support/process.h"

using namespace registrar;

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Every test gets a temporary folder of its own, holding Shop Folder/Sub/libqorbix.so, so exact
// spellings, wrong case and missing names can all be tried against the real file system.
class PathsTest : public testing::Test {
 protected:
  void SetUp() override {
    mkdir((dir_ / "Shop Folder").c_str(), 0755);
    mkdir((dir_ / "Shop Folder/Sub").c_str(), 0755);
    // One letter is enough for a library here: these tests look the file up by name and never load
    // it.
    WriteFile(dir_ / "Shop Folder/Sub/libqorbix.so", "x");
  }
  TempDir dir_;
};

// In every row the expected text equals the input, whether the path is found or not. The "..", the
// doubled slashes and the closing slash must survive, so an expansion that tidied or resolved
// paths would fail here.
TEST_F(PathsTest, ExpandLongPathKeepsFoundPathsAndGivesUpOnMissingOnes) {
  const std::string base = dir_.path();
  struct Case {
    std::string path, expected;
  } cases[] = {
      {base + "/Shop Folder/Sub/libqorbix.so", base + "/Shop Folder/Sub/libqorbix.so"},
      {base + "/Shop Folder/Sub/", base + "/Shop Folder/Sub/"},
      {base + "/Shop Folder/../Shop Folder/Sub", base + "/Shop Folder/../Shop Folder/Sub"},
      // Case matters on this file system: "shop folder" is not there.
      {base + "/shop folder/Sub/libqorbix.so", base + "/shop folder/Sub/libqorbix.so"},
      {base + "/Missing/Sub/libqorbix.so", base + "/Missing/Sub/libqorbix.so"},
      {base + "/Shop Folder/Sub/gone.so", base + "/Shop Folder/Sub/gone.so"},
      {base + "//Shop Folder//Sub/", base + "//Shop Folder//Sub/"},
      {"/", "/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandLongPath(c.path), c.expected) << c.path;
}

TEST_F(PathsTest, ExpandPathComponentStopsOnlyWhenTheComponentIsMissing) {
  // Starting from true shows that a found component clears the flag rather than leaving it alone;
  // the last call then has to set it again from false.
  bool stop = true;
  EXPECT_EQ(ExpandPathComponent(dir_ / "Shop Folder/", &stop), dir_ / "Shop Folder/");
  EXPECT_FALSE(stop);
  EXPECT_EQ(ExpandPathComponent("/", &stop), "/");
  EXPECT_FALSE(stop);
  EXPECT_EQ(ExpandPathComponent(dir_ / "Nope/", &stop), dir_ / "Nope/");
  EXPECT_TRUE(stop);
}

TEST_F(PathsTest, RelativePathsAreExpandedAgainstTheWorkingFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  std::string expanded = ExpandLongPath("Shop Folder/Sub/libqorbix.so");
  std::string missing = ExpandLongPath("shop folder/Sub/libqorbix.so");
  // The working folder belongs to the whole process, so it is put back before the results are
  // compared. Both results stay relative: the working folder serves for the lookup but is not put
  // in front.
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(expanded, "Shop Folder/Sub/libqorbix.so");
  EXPECT_EQ(missing, "shop folder/Sub/libqorbix.so");
}

// The order of the list decides. With /old/place first and Sub after it the answer is Sub, and
// with the two swapped it is /old/place/. Upper case and a version suffix such as .so.1 still
// count as the component, and the folder keeps its spelling and its closing slash.
TEST_F(PathsTest, TheLastComponentModuleInTheListGivesTheFolder) {
  const std::string sub = dir_ / "Shop Folder/Sub/";
  struct Case {
    std::vector<std::string> modules;
    std::string expected;
  } cases[] = {
      {{"/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/libfltk.so.1.3"}, ""},
      {{}, ""},
      {{"/old/place/libqorbix.so", "/lib/libm.so.6", sub + "libqorbix.so"}, sub},
      {{sub + "libqorbix.so", "/old/place/libqorbix.so"}, "/old/place/"},
      {{"/opt/Vandrel/LIBQORBIX.SO"}, "/opt/Vandrel/"},
      {{"/opt/vandrel/libqorbix.so.1"}, "/opt/vandrel/"},
      // The name decides, not a folder on the way.
      {{"/opt/libqorbix.so.d/libother.so"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FolderOfComponentModule(c.modules), c.expected) << testing::PrintToString(c.modules);
}

// app and APP are two real folders, while App is a link to app, so comparing letters alone would
// give a wrong answer for one of the pairs. The last pair does not exist at all, and names
// differing only in case are then not taken as the same folder.
TEST_F(PathsTest, FoldersDifferingInCaseAreTheSameOnlyWhenTheyAreOneFolder) {
  const std::string a = dir_ / "app/", upper = dir_ / "APP/", alias = dir_ / "App/";
  mkdir((dir_ / "app").c_str(), 0755);
  mkdir((dir_ / "APP").c_str(), 0755);
  // Stands in for a case-insensitive mount: another spelling, one folder.
  ASSERT_EQ(symlink("app", (dir_ / "App").c_str()), 0);
  EXPECT_TRUE(SameFolder(a, a));
  EXPECT_TRUE(SameFolder(a, alias));
  EXPECT_FALSE(SameFolder(a, upper));
  EXPECT_FALSE(SameFolder(a, dir_ / "Shop Folder/"));
  EXPECT_FALSE(SameFolder(a, ""));
  EXPECT_FALSE(SameFolder(dir_ / "gone/", dir_ / "GONE/"));
}

}  // namespace
