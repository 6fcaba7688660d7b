// UTF-8 inside the component, UTF-16 at the Windows API.
#ifndef VANDREL_QORBIX_TEXT_WIN_H_
#define VANDREL_QORBIX_TEXT_WIN_H_

#include <string>

namespace qorbix {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The system's text for a Windows error code (looked up in `module` first
// when given, e.g. winhttp.dll's own messages), without the trailing line
// end and full stop.
std::string SystemMessage(unsigned long code, const wchar_t* module = nullptr);

}  // namespace qorbix

#endif  // VANDREL_QORBIX_TEXT_WIN_H_
