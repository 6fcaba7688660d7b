/*
 * Implements the converter on an iconv descriptor, opened for one direction in the constructor,
 * used for each character and closed in the destructor.
 */
#include <iconv.h>

#include "platform/code_page.h"
#include "platform/code_page_converter.h"
#include "platform/exception.h"

namespace platform {

CodePageConverter::CodePageConverter(const std::string& codepage, Direction direction)
    : direction_(direction) {
  // iconv_open takes the target first, then the source.
  iconv_t cd = direction == kFromUtf8 ? iconv_open(codepage.c_str(), "UTF-8")
                                      : iconv_open("UTF-8", codepage.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception("Unknown code page: " + codepage);
  state_ = cd;
}

CodePageConverter::~CodePageConverter() { iconv_close(static_cast<iconv_t>(state_)); }

bool CodePageConverter::Convert(const char* in, size_t length, std::string* out) {
  iconv_t cd = static_cast<iconv_t>(state_);
  char buf[16];
  char* src = const_cast<char*>(in);
  char* dst = buf;
  size_t in_left = length, out_left = sizeof buf;
  // Back to the initial state, so that a character that failed leaves nothing behind for the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) return false;
  // iconv has moved dst past what it wrote: "é" to CP1252 takes two bytes in and appends one.
  out->append(buf, dst - buf);
  return true;
}

// Without a system setting, the code page the calling application's
// Windows writes in.
std::string SystemAnsiCodePage() { return "CP1252"; }

}  // namespace platform
