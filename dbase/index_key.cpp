/*
 * Turns a field's raw bytes into the 64-bit key an index sorts and compares. FieldKey drops
 * trailing blanks, then picks NumberKey or TextKey by the field's type; the types Ordered accepts
 * must be those that go through NumberKey.
 */
#include "dbase/index_key.h"

#include <cstring>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

bool Blank(char c) { return c == ' ' || c == '\0'; }

}  // namespace

bool Ordered(const Field& field) {
  return field.type == 'N' || field.type == 'F' || field.type == 'L';
}

// The double's bits, turned so that unsigned order is numeric order.
Key NumberKey(double value) {
  if (value == 0) value = 0;  // -0 and 0 are one key
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Negative numbers have all bits flipped, others only the sign bit: -1 gives 0x400FFFFFFFFFFFFF,
  // 0 gives 0x8000000000000000, 1 gives 0xBFF0000000000000.
  return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// FNV-1a: short texts, equality only.
Key TextKey(const char* bytes, size_t length) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(bytes[i]);
    h *= 1099511628211ull;
  }
  return h;
}

bool FieldKey(const Field& field, const char* bytes, Key* key) {
  size_t b = 0, e = field.length;
  while (e > 0 && Blank(bytes[e - 1])) --e;
  switch (field.type) {
    case 'C':
      if (e == 0) return false;
      *key = TextKey(bytes, e);
      return true;
    case 'N':
    case 'F': {
      double v;
      if (!ParseNumber(bytes, e, &v)) return false;
      *key = NumberKey(v);
      return true;
    }
    // Leading blanks go too, unlike in C fields, where they are part of the text.
    case 'D':
      while (b < e && Blank(bytes[b])) ++b;
      if (b == e) return false;
      *key = TextKey(bytes + b, e - b);
      return true;
    case 'L':
      // strchr also finds the terminating zero, so a zero byte needs its own test.
      if (e == 0 || bytes[0] == '\0' || std::strchr("TtYyFfNn", bytes[0]) == nullptr) return false;
      *key = NumberKey(std::strchr("TtYy", bytes[0]) != nullptr ? 1 : 0);
      return true;
    default: return false;
  }
}

}  // namespace vandrel::dbase
