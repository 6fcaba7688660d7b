// What the file system says about paths: the name it holds for each
// component, the program's own file and whether two folders are one.
//
// On Windows a path's long form replaces 8.3 short names and the caller's
// spelling with the names the directory holds. Here a component is found by
// lstat (so the file system decides whether it exists, case-sensitively or
// not); its name is then taken from the parent directory's entries: the
// exact entry when there is one, else the single entry equal ignoring case,
// which is how a case-insensitive mount stores what was asked for. A
// directory that cannot be listed keeps the spelling it was given.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "registrar/registration.h"
#include "registrar/layer.h"

namespace registrar {

namespace {

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return FoldAsciiCase(a) == FoldAsciiCase(b);
}

// The name `folder` holds for `name`.
std::string EntryName(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return name;
  std::string found;
  int alike = 0;
  while (dirent* entry = readdir(dir)) {
    if (name == entry->d_name) {
      closedir(dir);
      return name;
    }
    if (EqualIgnoringAsciiCase(name, entry->d_name)) {
      found = entry->d_name;
      ++alike;
    }
  }
  closedir(dir);
  return alike == 1 ? found : name;
}

}  // namespace

std::string ExpandPathComponent(const std::string& path, bool* stop) {
  *stop = false;
  std::string trimmed = path;
  bool had_slash = !trimmed.empty() && trimmed.back() == '/';
  if (had_slash) trimmed.pop_back();
  // The root, like a drive, is never changed; nor is an empty component.
  if (trimmed.empty() || trimmed.back() == '/') return path;

  struct stat st;
  if (lstat(trimmed.c_str(), &st) != 0) {
    *stop = true;
    return path;
  }
  std::string folder = FolderPart(trimmed);
  std::string name = trimmed.substr(folder.size());
  return folder + EntryName(folder, name) + (had_slash ? "/" : "");
}

std::string OwnExecutable() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, n) : "";
}

bool SameFolder(const std::string& a, const std::string& b) {
  if (!EqualIgnoringAsciiCase(a, b)) return false;
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace registrar
