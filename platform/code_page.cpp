/*
 * Walks a text character by character and hands everything beyond ASCII to a CodePageConverter,
 * which appends the result to the output or reports that there is none. Utf8Length finds the
 * character borders for both the validity check and the conversion from UTF-8.
 */
#include "platform/code_page.h"

#include <exception>

#include "platform/code_page_converter.h"

namespace platform {

namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is invalid.
size_t Utf8Length(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is 14, so 3. A
  // continuation byte such as 0x80 fits no case and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII.
  if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool IsKnownCodePage(const std::string& codepage) {
  try {
    // Built only to see whether the constructor throws.
    CodePageConverter conv(codepage, CodePageConverter::kFromUtf8);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string FromUtf8(const std::string& utf8, const std::string& codepage) {
  std::string out;
  out.reserve(utf8.size());
  CodePageConverter conv(codepage, CodePageConverter::kFromUtf8);
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];  // ASCII is the same in every supported code page
      continue;
    }
    size_t n = Utf8Length(utf8, i);
    if (n == 0 || !conv.Convert(utf8.data() + i, n, &out)) out += '?';
    // An invalid byte is skipped alone, so C3 28 becomes "?(", while a valid character the code
    // page lacks is skipped whole and leaves one "?".
    i += n == 0 ? 1 : n;
  }
  return out;
}

std::string ToUtf8(const std::string& bytes, const std::string& codepage) {
  std::string out;
  out.reserve(bytes.size());
  CodePageConverter conv(codepage, CodePageConverter::kToUtf8);
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
      continue;
    }
    if (!conv.Convert(&c, 1, &out)) out += '?';
  }
  return out;
}

}  // namespace platform
