#include "qorbix/credentials/der.h"

#include <cstddef>
#include <cstdint>

namespace qorbix {
namespace {

constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kSequence = 0x30;

// 1.2.840.113549.1.1.1
const char kRsaEncryption[] = "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01";

// One element: its tag and where its content is. Every read is bounded by
// the enclosing element, whatever lengths the bytes claim.
struct Element {
  uint8_t tag = 0;
  size_t start = 0;  // of the content
  size_t length = 0;
  size_t end() const { return start + length; }
};

// Reads the element at `at` within [at, limit); false when it does not fit.
bool Read(const std::string& der, size_t at, size_t limit, Element* e) {
  if (limit > der.size() || at + 2 > limit) return false;
  e->tag = static_cast<uint8_t>(der[at]);
  size_t n = static_cast<uint8_t>(der[at + 1]);
  at += 2;
  if (n & 0x80) {
    size_t bytes = n & 0x7f;
    if (bytes == 0 || bytes > 4 || at + bytes > limit) return false;
    n = 0;
    for (size_t i = 0; i < bytes; ++i) n = (n << 8) | static_cast<uint8_t>(der[at + i]);
    at += bytes;
  }
  if (n > limit - at) return false;
  e->start = at;
  e->length = n;
  return true;
}

// The outer SEQUENCE, which must span the whole buffer, and its first
// element.
bool OpenSequence(const std::string& der, Element* outer, Element* first) {
  return Read(der, 0, der.size(), outer) && outer->tag == kSequence && outer->end() == der.size() &&
         Read(der, outer->start, outer->end(), first);
}

}  // namespace

bool RsaKeyOfPkcs8(const std::string& der, std::string* rsa_key) {
  Element outer, version, algorithm, oid, key;
  if (!OpenSequence(der, &outer, &version) || version.tag != kInteger ||
      !Read(der, version.end(), outer.end(), &algorithm) || algorithm.tag != kSequence ||
      !Read(der, algorithm.start, algorithm.end(), &oid) || oid.tag != kOid ||
      der.compare(oid.start, oid.length, kRsaEncryption, sizeof kRsaEncryption - 1) != 0 ||
      !Read(der, algorithm.end(), outer.end(), &key) || key.tag != kOctetString)
    return false;
  rsa_key->assign(der, key.start, key.length);
  return true;
}

bool IsEncryptedPkcs8(const std::string& der) {
  Element outer, algorithm, data;
  return OpenSequence(der, &outer, &algorithm) && algorithm.tag == kSequence &&
         Read(der, algorithm.end(), outer.end(), &data) && data.tag == kOctetString &&
         data.end() == outer.end();
}

bool IsPlainPrivateKey(const std::string& der) {
  Element outer, version, next;
  return OpenSequence(der, &outer, &version) && version.tag == kInteger && version.length == 1 &&
         Read(der, version.end(), outer.end(), &next) &&
         (next.tag == kInteger || next.tag == kSequence);
}

}  // namespace qorbix
