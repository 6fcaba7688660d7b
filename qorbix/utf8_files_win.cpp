/*
 * Converts UTF-8 paths to UTF-16 for the wide Windows calls and folder names back to UTF-8, so
 * names outside the ANSI code page keep working.
 */
#include "qorbix/utf8_files.h"
#include "qorbix/file_lookup.h"

#include <windows.h>

#include "qorbix/text_win.h"

namespace qorbix {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

bool PathExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsAbsolutePath(const std::string& path) {
  if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
      (path[1] == '\\' || path[1] == '/'))
    return true;  // \\server\share
  // "C:\data" is absolute, but "C:data" is not: it depends on that drive's current folder.
  return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::string CurrentFolder() {
  // Without a buffer the call returns the size needed, NUL included; the second call fills it and
  // the resize drops the NUL.
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring buf(n, L'\0');
  if (n == 0 || GetCurrentDirectoryW(n, &buf[0]) == 0) return ".";
  buf.resize(wcslen(buf.c_str()));
  return Utf8(buf);
}

// The .exe's folder, not the DLL's: certificate files sit beside the
// program the shop runs.
std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    // A truncated path returns the full buffer size, so only a smaller n proves the path is whole.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // truncated: a long path
  }
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "" : Utf8(path.substr(0, slash));
}

void Wipe(std::string* bytes) {
  if (!bytes->empty()) SecureZeroMemory(&(*bytes)[0], bytes->size());
}

}  // namespace qorbix
