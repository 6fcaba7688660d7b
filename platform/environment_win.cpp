#include "platform/environment.h"

#include <windows.h>

#include <string>

namespace platform {

// GetEnvironmentVariableW reads the process's own block, which the narrow
// run-time copy may have lost characters of.
std::string EnvironmentValue(const char* name) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::wstring value(size, L'\0');
  DWORD n = GetEnvironmentVariableW(wide_name.c_str(), &value[0], size);
  if (n == 0 || n >= size) return "";
  value.resize(n);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(n), nullptr, 0,
                                  nullptr, nullptr);
  std::string utf8(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(n), &utf8[0], bytes, nullptr,
                        nullptr);
  return utf8;
}

}  // namespace platform
