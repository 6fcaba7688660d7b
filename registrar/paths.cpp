// Paths taken apart and put together again, component by component; what
// the file system answers about each component lives in file_system.cpp
// (file_system_win.cpp on Windows).
#include "registrar/registration.h"
#include "registrar/layer.h"

namespace registrar {

std::string ExpandLongPath(const std::string& path) {
  std::string prefix;
  std::string rest = path;
  bool stop = false;
  for (size_t delim; (delim = rest.find(kPathDelim)) != std::string::npos;) {
    prefix = ExpandPathComponent(prefix + rest.substr(0, delim + 1), &stop);
    if (stop) return path;
    rest.erase(0, delim + 1);
  }
  if (!rest.empty()) {
    prefix = ExpandPathComponent(prefix + rest, &stop);
    if (stop) return path;
  }
  return prefix;
}

std::string FoldAsciiCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string FolderPart(const std::string& path) {
  size_t delim = path.rfind(kPathDelim);
  return delim == std::string::npos ? "" : path.substr(0, delim + 1);
}

std::string OwnFolder() { return FolderPart(OwnExecutable()); }

}  // namespace registrar
