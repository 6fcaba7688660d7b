// A private folder for a fuzz target that needs real files: one per
// process, made at the first call and removed with everything in it when
// the process exits.
#ifndef VANDREL_TESTS_SUPPORT_FUZZ_FOLDER_H_
#define VANDREL_TESTS_SUPPORT_FUZZ_FOLDER_H_

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

inline const std::string& FuzzFolder() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string& folder = *new std::string([] {
    std::string path = (std::filesystem::temp_directory_path() / "fuzz-XXXXXX").string();
    if (mkdtemp(&path[0]) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(FuzzFolder()); });
    return path;
  }());
  return folder;
}

}  // namespace testing_support

#endif  // VANDREL_TESTS_SUPPORT_FUZZ_FOLDER_H_
