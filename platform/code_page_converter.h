// One character at a time between UTF-8 and a single-byte code page, by
// the system's own converter: iconv (code_page_linux.cpp) or the Windows
// API (code_page_win.cpp). platform/code_page.h is built on it.
#ifndef VANDREL_PLATFORM_CODE_PAGE_CONVERTER_H_
#define VANDREL_PLATFORM_CODE_PAGE_CONVERTER_H_

#include <cstddef>
#include <string>

namespace platform {

class CodePageConverter {
 public:
  enum Direction { kFromUtf8, kToUtf8 };
  // Raises Exception "Unknown code page: <codepage>".
  CodePageConverter(const std::string& codepage, Direction direction);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // Converts one character (`length` bytes); false when the other side
  // has no character for it.
  bool Convert(const char* in, size_t length, std::string* out);

 private:
  void* state_;                           // the system converter's
  [[maybe_unused]] Direction direction_;  // iconv knows it from its state
};

}  // namespace platform

#endif  // VANDREL_PLATFORM_CODE_PAGE_CONVERTER_H_
