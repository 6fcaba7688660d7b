// Code pages through MultiByteToWideChar and WideCharToMultiByte. The
// names are those the POSIX build's iconv knows the same code pages by,
// so that VANDREL_CODEPAGE means the same on both systems.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/code_page_converter.h"
#include "platform/exception.h"

namespace platform {

namespace {

struct State {
  UINT code_page;
  bool c1_defined;  // U+0080-U+009F are characters of the code page
};

bool Digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// "CP1252", "IBM850", "WINDOWS-1252", "ISO-8859-15", "LATIN1", "UTF-8"...
// in any case; 0 for a name this build does not know.
UINT CodePageNumber(const std::string& name) {
  std::string n;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ')
      n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* prefix : {"CP", "IBM", "WINDOWS"})
    if (n.compare(0, std::strlen(prefix), prefix) == 0 && Digits(n.substr(std::strlen(prefix))))
      return static_cast<UINT>(std::stoul(n.substr(std::strlen(prefix)).substr(0, 6)));
  if (n.compare(0, 7, "ISO8859") == 0 && Digits(n.substr(7)) && n.size() <= 9)
    return 28590 + static_cast<UINT>(std::stoul(n.substr(7)));
  if (n == "LATIN1" || n == "L1") return 28591;
  if (n == "LATIN9") return 28605;
  if (n == "UTF8") return CP_UTF8;
  if (n == "ASCII" || n == "USASCII" || n == "ANSIX3.41968") return 20127;
  if (n == "KOI8R") return 20866;
  if (n == "KOI8U") return 21866;
  return 0;
}

}  // namespace

CodePageConverter::CodePageConverter(const std::string& codepage, Direction direction)
    : direction_(direction) {
  UINT number = CodePageNumber(codepage);
  if (number == 0 || !IsValidCodePage(number)) throw Exception("Unknown code page: " + codepage);
  // Windows maps the holes of its own code pages (0x81 in 1252, say) to
  // the C1 controls; they hold no character, as iconv has it. ISO 8859
  // and Unicode do define them.
  bool c1 = (number >= 28591 && number <= 28605) || number == CP_UTF8;
  state_ = new State{number, c1};
}

CodePageConverter::~CodePageConverter() { delete static_cast<State*>(state_); }

bool CodePageConverter::Convert(const char* in, size_t length, std::string* out) {
  const State& s = *static_cast<State*>(state_);
  const UINT from = direction_ == kFromUtf8 ? CP_UTF8 : s.code_page;
  wchar_t wide[4];
  int n = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in, static_cast<int>(length), wide, 4);
  if (n <= 0) return false;
  if (!s.c1_defined && n == 1 && wide[0] >= 0x80 && wide[0] <= 0x9F) return false;
  char buf[16];
  if (direction_ == kToUtf8) {
    int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, buf, sizeof buf, nullptr, nullptr);
    if (m <= 0) return false;
    out->append(buf, m);
    return true;
  }
  // No best fit: a character the code page lacks is not turned into a
  // look-alike ("ő" into "o") but reported, as iconv does.
  BOOL used_default = FALSE;
  const bool utf = s.code_page == CP_UTF8;
  int m = WideCharToMultiByte(s.code_page, utf ? 0 : WC_NO_BEST_FIT_CHARS, wide, n, buf, sizeof buf,
                              nullptr, utf ? nullptr : &used_default);
  if (m <= 0 || used_default) return false;
  out->append(buf, m);
  return true;
}

std::string SystemAnsiCodePage() { return "CP" + std::to_string(GetACP()); }

}  // namespace platform
