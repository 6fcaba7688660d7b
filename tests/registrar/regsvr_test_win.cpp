// Running Windows' Regsvr32.exe on the component beside the program: the
// fixture DLL, copied in as the component, notes the folder it was
// registered from.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "registrar/registration.h"
#include "platform/wide_win.h"
#include "tests/registrar/temp_folder_win.h"

using namespace registrar;
using namespace platform;

namespace {

namespace fs = std::filesystem;

class RegsvrTest : public testing::Test {
 protected:
  // A shop's folder with the component in it, ending in "\".
  std::string Install(const std::string& name) {
    std::string folder = temp_.Folder(name);
    fs::copy_file(Widen(REGISTRAR_MODULE_FIXTURE), Widen(folder + kComponentFile));
    return folder;
  }

  // What the fixture noted when it was registered: the working folder.
  static std::string Note(const std::string& folder) {
    std::ifstream in(fs::path(Widen(folder + "registered.txt")), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Narrow(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                               bytes.size() / sizeof(wchar_t)));
  }

  TempFolder temp_;
  std::vector<bool> busy_;
};

TEST_F(RegsvrTest, RegistersTheComponentInTheOwnFolderSilently) {
  // Blanks, quotes of other kinds and shell signs stay part of the one
  // path. (No "%": wine expands variables in the working folder, where
  // Windows leaves it alone.)
  std::string own = Install("it's my shop & a (b) ^ \xc3\xb1");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(RunRegsvr(own, [this](bool busy) { busy_.push_back(busy); }));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(busy_, (std::vector<bool>{true, false}));
  // Ran in the own folder, and silently: a message would have kept it
  // waiting until the wait ran out.
  EXPECT_TRUE(SameFolder(Note(own) + "\\", own)) << Note(own);
  EXPECT_LT(waited, std::chrono::milliseconds(kRegistrationWaitMs));
}

TEST_F(RegsvrTest, AFolderWithoutTheComponentIsStartedButRegistersNothing) {
  std::string own = temp_.Folder("empty");
  EXPECT_TRUE(RunRegsvr(own, [this](bool busy) { busy_.push_back(busy); }));
  EXPECT_EQ(busy_, (std::vector<bool>{true, false}));
  EXPECT_FALSE(fs::exists(Widen(own + "registered.txt")));
}

}  // namespace
