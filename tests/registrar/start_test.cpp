// How the program starts: without a display, and the elevated restart.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "registrar/registration.h"
#include "tests/support/process.h"

using namespace registrar;

namespace {

using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

// Each of the two displays is tried with and without the parameter, so four runs must all end the
// same way.
TEST(StartTest, WithoutADisplayItSaysSoInOneLineAndEnds) {
  for (const char* display : {"", ":4791"}) {
    for (bool with_parameter : {false, true}) {
      std::vector<std::string> argv = {REGISTRAR_EXE};
      if (with_parameter) argv.push_back("withuac");
      testing_support::ProcessOptions options;
      options.env = {{"DISPLAY", display}};
      options.timeout_seconds = 20;
      auto result = RunProcess(argv, options);
      EXPECT_NE(result.exit_code, 0) << display;
      EXPECT_EQ(result.out, "");
      // Exactly one line end means the message stands alone: a further warning line on stderr
      // would make the count 2.
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_NE(result.err.find("no se pudo abrir la pantalla"), std::string::npos) << result.err;
    }
  }
}

// pkexec stand-in: notes its arguments and ends as told.
class RunElevatedTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "pkexec",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$FAKE_PKEXEC_ARGS\"\n"
              "exit \"$FAKE_PKEXEC_EXIT\"\n");
    chmod((dir_ / "pkexec").c_str(), 0755);
    saved_path_ = getenv("PATH");
    setenv("PATH", dir_.path().c_str(), 1);
    setenv("FAKE_PKEXEC_ARGS", (dir_ / "args").c_str(), 1);
    setenv("DISPLAY", ":7", 1);
    setenv("XAUTHORITY", "/home/shop/.Xauthority", 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  TempDir dir_;
  std::string saved_path_;
};

TEST_F(RunElevatedTest, RunsTheProgramThroughPkexecKeepingTheDisplay) {
  setenv("FAKE_PKEXEC_EXIT", "0", 1);
  EXPECT_EQ(RunElevated("/opt/shop dir/registrar", "withuac"), Elevation::kDone);
  EXPECT_EQ(ReadFile(dir_ / "args"),
            "/usr/bin/env\nDISPLAY=:7\nXAUTHORITY=/home/shop/.Xauthority\n"
            "/opt/shop dir/registrar\nwithuac\n");
}

// Exit code 126 alone among these cases counts as a refusal; 127 and 1 both mean that elevation
// could not be had.
TEST_F(RunElevatedTest, TellsARefusalFromElevationThatCannotBeHad) {
  struct Case {
    const char* exit_code;
    Elevation expected;
  } cases[] = {{"126", Elevation::kRefused},
               {"127", Elevation::kUnavailable},
               {"1", Elevation::kUnavailable}};
  for (const Case& c : cases) {
    setenv("FAKE_PKEXEC_EXIT", c.exit_code, 1);
    EXPECT_EQ(RunElevated("/opt/registrar", "withuac"), c.expected) << c.exit_code;
  }
  // Nothing creates this folder, so the search for pkexec finds no program at all.
  setenv("PATH", (dir_ / "empty").c_str(), 1);
  EXPECT_EQ(RunElevated("/opt/registrar", "withuac"), Elevation::kUnavailable);
}

}  // namespace
