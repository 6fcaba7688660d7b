/*
 * Builds DER elements as strings and reads them back as offsets. The writers need the finished
 * content to know its length, so nested structures are built from the inside out. Read copies
 * nothing: a caller goes on at an item's start for its children, or at its end() for its next
 * sibling.
 */
#include "der/der.h"

namespace der {

std::string Element(uint8_t tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  const size_t n = content.size();
  if (n < 0x80) {
    out += static_cast<char>(n);
  } else {
    std::string length;
    // 300 bytes of content give the length bytes 01 2c, preceded by 0x82.
    for (size_t v = n; v != 0; v >>= 8) length.insert(length.begin(), static_cast<char>(v & 0xff));
    out += static_cast<char>(0x80 | length.size());
    out += length;
  }
  return out + content;
}

std::string UnsignedInteger(const std::string& big_endian) {
  size_t first = 0;
  while (first + 1 < big_endian.size() && big_endian[first] == '\0') ++first;
  std::string magnitude = big_endian.empty() ? std::string(1, '\0') : big_endian.substr(first);
  // 0x80 is written as 00 80; empty input is written as a single zero byte.
  if (static_cast<uint8_t>(magnitude[0]) & 0x80) magnitude.insert(magnitude.begin(), '\0');
  return Element(kInteger, magnitude);
}

std::string Oid(const char* bytes, size_t size) { return Element(kOid, std::string(bytes, size)); }

bool Read(const std::string& der, size_t at, size_t limit, Item* item) {
  if (limit > der.size() || at >= limit || limit - at < 2) return false;
  item->tag = static_cast<uint8_t>(der[at]);
  size_t n = static_cast<uint8_t>(der[at + 1]);
  at += 2;
  if (n & 0x80) {
    const size_t bytes = n & 0x7f;
    // A count of zero is the indefinite form, which DER does not allow; four bytes keep n within
    // 32 bits.
    if (bytes == 0 || bytes > 4 || bytes > limit - at) return false;
    n = 0;
    for (size_t i = 0; i < bytes; ++i) n = (n << 8) | static_cast<uint8_t>(der[at + i]);
    at += bytes;
  }
  // Compared by subtraction, because at + n could wrap around where size_t has 32 bits.
  if (n > limit - at) return false;
  item->start = at;
  item->length = n;
  return true;
}

}  // namespace der
