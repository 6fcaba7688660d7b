#include "qorbix/file_lookup.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorbix {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : ".";
}

}  // namespace

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, n);
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

std::string ResolveFile(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  std::string here = CurrentFolder() + "/" + name;
  if (Exists(here)) return here;
  std::string program = ProgramFolder();
  if (!program.empty() && Exists(program + "/" + name))
    return program + "/" + name;
  return here;
}

}  // namespace qorbix
