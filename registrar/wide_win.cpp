/*
 * Converts between UTF-8 and UTF-16 with two API calls each way: the first, given no buffer,
 * returns the length, and the second fills a string of that size.
 */
#include "registrar/wide_win.h"

#include <windows.h>

std::wstring Widen(const std::string& utf8) {
  // Empty text returns early, as the API treats a source length of 0 as an error.
  if (utf8.empty()) return L"";
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                              nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& utf16) {
  if (utf16.empty()) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                              nullptr, 0, nullptr, nullptr);
  std::string utf8(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                      utf8.data(), n, nullptr, nullptr);
  return utf8;
}
