/*
 * Converts text between UTF-8 and the UTF-16 of the Windows API, and turns system error codes into
 * UTF-8 messages. Each conversion calls the API twice: first to measure, then to fill a string of
 * that size. No state is kept between calls.
 */
#include "platform/wide_win.h"

#include <windows.h>

namespace platform {

std::wstring Widen(const std::string& utf8) {
  // The API call fails on a length of zero, so empty text is answered first.
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], n, nullptr,
                      nullptr);
  return utf8;
}

std::wstring WidePath(const std::string& utf8) {
  std::wstring path = Widen(utf8);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // Windows allocates the buffer and stores its address in `text`, hence the cast; LocalFree
  // releases it.
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  if (message.empty()) return "error " + std::to_string(code);
  return Narrow(message);
}

}  // namespace platform
