/*
 * Converts between UTF-8 and the UTF-16 of COM strings in two calls each way: the first measures,
 * the second fills a buffer of exactly that size.
 */
#include "com/com_text.h"
#include "com/layer.h"

namespace com {

BSTR Utf8ToBstr(const std::string& text) {
  // MultiByteToWideChar rejects a length of zero, so empty text is answered before it.
  if (text.empty()) return SysAllocStringLen(L"", 0);
  int size = static_cast<int>(text.size());
  int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  // `wide` leaves out the terminator, which SysAllocStringLen adds; the caller frees the result.
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(wide));
  if (out == nullptr) throw std::bad_alloc();
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out, wide);
  return out;
}

std::string WideToUtf8(const wchar_t* text, size_t length) {
  if (length == 0) return "";
  int size = static_cast<int>(length);
  int narrow = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, size, &out[0], narrow, nullptr, nullptr);
  return out;
}

// A null BSTR is the empty text, as COM defines it.
std::string BstrToUtf8(BSTR text) {
  return text == nullptr ? std::string() : WideToUtf8(text, SysStringLen(text));
}

}  // namespace com
