// The Windows build keeps its texts in UTF-8 like the POSIX one and
// converts at the Windows API, whose wide functions take any name.
#ifndef VANDREL_PLATFORM_WIDE_WIN_H_
#define VANDREL_PLATFORM_WIDE_WIN_H_

#include <string>

namespace platform {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(const std::string& utf8);
// UTF-16 to UTF-8.
std::string Narrow(const std::wstring& wide);
// A path for the wide file functions: "/" becomes "\".
std::wstring WidePath(const std::string& utf8);
// The system's text for a GetLastError() code, without its line end.
std::string SystemErrorText(unsigned long code);

}  // namespace platform

#endif  // VANDREL_PLATFORM_WIDE_WIN_H_
