// Conversion between the program's UTF-8 texts and single-byte code pages
// (the tables' language driver, the "ANSI code page" of text files).
#ifndef VANDREL_PLATFORM_CODE_PAGE_H_
#define VANDREL_PLATFORM_CODE_PAGE_H_

#include <string>

namespace platform {

// True when `text` is well-formed UTF-8 (plain ASCII is).
bool IsUtf8(const std::string& text);

// The system's ANSI code page: GetACP() on Windows, "CP1252" elsewhere.
// A program's settings may name another (VANDREL_CODEPAGE).
std::string SystemAnsiCodePage();

// Whether this system converts `codepage` (a name as VANDREL_CODEPAGE
// gives it).
bool IsKnownCodePage(const std::string& codepage);

// UTF-8 to `codepage`; characters it cannot hold, and bytes that are not
// valid UTF-8, become "?".
std::string FromUtf8(const std::string& utf8, const std::string& codepage);

// `codepage` to UTF-8; bytes with no mapping become "?".
std::string ToUtf8(const std::string& bytes, const std::string& codepage);

}  // namespace platform

#endif  // VANDREL_PLATFORM_CODE_PAGE_H_
