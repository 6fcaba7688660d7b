// What the file system says about paths on Windows: the long name of each
// component, the program's own file and whether two folders are one.
#include <windows.h>

#include "registrar/registration.h"
#include "platform/wide_win.h"
#include "registrar/layer.h"

namespace registrar {

namespace {

// The drive part of a path: "C:", or nothing. Other forms (a UNC share)
// are left to the search, which does not find them component by component
// and so keeps such paths as they are.
size_t DriveLength(const std::string& path) { return path.size() >= 2 && path[1] == ':' ? 2 : 0; }

// The long form of an existing path; "" when it cannot be found.
std::string LongForm(const std::string& path) {
  std::wstring wide = Widen(path);
  DWORD n = GetLongPathNameW(wide.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring long_path(n, L'\0');
  n = GetLongPathNameW(wide.c_str(), long_path.data(), n);
  if (n == 0 || n >= long_path.size()) return "";
  long_path.resize(n);
  return Narrow(long_path);
}

}  // namespace

std::string ExpandPathComponent(const std::string& path, bool* stop) {
  *stop = false;
  std::string trimmed = path;
  bool had_delim = !trimmed.empty() && trimmed.back() == kPathDelim;
  if (had_delim) trimmed.pop_back();
  if (trimmed.size() <= DriveLength(trimmed)) return path;

  std::string long_path = LongForm(trimmed);
  if (long_path.empty()) {
    *stop = true;
    return path;
  }
  // Only the last component is taken from the answer: the folder before
  // it has been expanded already, and a drive is never changed.
  std::string name = long_path.substr(FolderPart(long_path).size());
  return FolderPart(trimmed) + name + (had_delim ? "\\" : "");
}

std::string OwnExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      return Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

// Windows' file names do not tell case apart.
bool SameFolder(const std::string& a, const std::string& b) {
  return FoldAsciiCase(a) == FoldAsciiCase(b);
}

}  // namespace registrar
