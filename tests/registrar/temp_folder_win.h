// A fresh folder for one test, removed with everything in it afterwards.
#ifndef VANDREL_TESTS_REGISTRAR_TEMP_FOLDER_WIN_H_
#define VANDREL_TESTS_REGISTRAR_TEMP_FOLDER_WIN_H_

#include <windows.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/wide_win.h"

class TempFolder {
 public:
  TempFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("registrar-" + std::to_string(GetCurrentProcessId()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // A DLL still loaded when an earlier run ended its test keeps that
    // run's folder, and wine gives a fresh prefix server's processes the
    // same ids again: that folder is an earlier run's, not this one's.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // A folder inside, made if missing, as the program names folders: UTF-8,
  // ending in "\".
  std::string Folder(const std::string& name) const {
    std::filesystem::path folder = path_ / platform::Widen(name);
    std::filesystem::create_directories(folder);
    return platform::Narrow(folder.wstring()) + "\\";
  }

 private:
  std::filesystem::path path_;
};

#endif  // VANDREL_TESTS_REGISTRAR_TEMP_FOLDER_WIN_H_
