// DER, as far as keys, key files and a certificate request need it: the
// few element kinds they are written with, and the one bounded reader of
// elements that vandrel and the component share. The Windows build writes
// its keys and requests with it (CryptoAPI under wine encodes neither); the
// Linux build's tests read what it writes with OpenSSL.
#ifndef VANDREL_DER_DER_H_
#define VANDREL_DER_DER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace der {

constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kBitString = 0x03;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kNull = 0x05;
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kUtf8String = 0x0c;
constexpr uint8_t kPrintableString = 0x13;
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kSet = 0x31;
constexpr uint8_t kContext0 = 0xa0;  // [0], constructed

// Tag, definite length in the fewest bytes, content.
std::string Element(uint8_t tag, const std::string& content);

// The INTEGER of a non-negative number given by its big-endian bytes:
// leading zeros dropped, one put back where the top bit would read as a
// sign.
std::string UnsignedInteger(const std::string& big_endian);

// An OBJECT IDENTIFIER from its encoded bytes.
std::string Oid(const char* bytes, size_t size);

// One element read from `der` at `at`, never past `limit`.
struct Item {
  uint8_t tag = 0;
  size_t start = 0;   // of the content
  size_t length = 0;  // of the content
  size_t end() const { return start + length; }
};

// False when the element at `at` does not fit within [at, limit).
bool Read(const std::string& der, size_t at, size_t limit, Item* item);

}  // namespace der

#endif  // VANDREL_DER_DER_H_
