/*
 * Converts text between UTF-8 and UTF-16 for Windows calls and turns error codes into UTF-8
 * messages.
 */
#include "qorbix/text_win.h"

#include <windows.h>

namespace qorbix {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call only measures, the second fills. The length is passed in, so no terminator is
  // counted; 0 means failure and gives an empty string.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr,
                        nullptr);
  return out;
}

std::string SystemMessage(unsigned long code, const wchar_t* module) {
  // Finds only a module that is already loaded; otherwise just the system's table is searched.
  HMODULE from = module != nullptr ? GetModuleHandleW(module) : nullptr;
  // The module's table first, then the system's (socket errors).
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                FORMAT_MESSAGE_FROM_SYSTEM | (from != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER this argument is really a pointer to the pointer, hence the cast, and the
  // buffer must go back through LocalFree. On failure text stays null and n is 0.
  DWORD n = FormatMessageW(flags, from, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  return Utf8(message);
}

}  // namespace qorbix
