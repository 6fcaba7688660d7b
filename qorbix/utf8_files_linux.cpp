/*
 * Serves file and folder requests through POSIX calls, handing UTF-8 paths to the system byte for
 * byte, without conversion.
 */
#include "qorbix/utf8_files.h"
#include "qorbix/file_lookup.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

namespace qorbix {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : ".";
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length; a failed
  // or empty read gives "".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, n);
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

void Wipe(std::string* bytes) {
  if (!bytes->empty()) OPENSSL_cleanse(&(*bytes)[0], bytes->size());
}

}  // namespace qorbix
