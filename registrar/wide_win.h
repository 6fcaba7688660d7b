// Texts stay UTF-8 inside the program; the Windows API takes and gives
// them as UTF-16.
#ifndef VANDREL_REGISTRAR_WIDE_WIN_H_
#define VANDREL_REGISTRAR_WIDE_WIN_H_

#include <string>

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

#endif  // VANDREL_REGISTRAR_WIDE_WIN_H_
