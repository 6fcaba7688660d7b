// Files named by UTF-8 paths, whatever the platform's own names are: the
// calling application and the settings give UTF-8 text on every platform.
#ifndef VANDREL_QORBIX_UTF8_FILES_H_
#define VANDREL_QORBIX_UTF8_FILES_H_

#include <cstdio>
#include <string>

namespace qorbix {

// fopen's contract, errno included.
std::FILE* OpenFile(const std::string& path, const char* mode);

bool PathExists(const std::string& path);

// The whole (small) file; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string* bytes);

// An absolute path: from the root, or on Windows from a drive or share.
bool IsAbsolutePath(const std::string& path);

// The current folder, "." when it cannot be told.
std::string CurrentFolder();

// What joins a folder and a name in the paths the component shows.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Overwrites bytes that held a secret, in a way the compiler keeps.
void Wipe(std::string* bytes);

}  // namespace qorbix

#endif  // VANDREL_QORBIX_UTF8_FILES_H_
