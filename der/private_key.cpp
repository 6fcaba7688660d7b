/*
 * Recognises private key files by their first few elements and takes the RSA key out of PKCS#8.
 * Each test starts with OpenSequence, then reads siblings from the end() of the last item, with
 * the parent's end as the limit.
 */
#include "der/private_key.h"

#include "der/der.h"

namespace der {
namespace {

// 1.2.840.113549.1.1.1
const char kRsaEncryption[] = "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01";

// The outer SEQUENCE, which must span the whole buffer, and its first
// element.
bool OpenSequence(const std::string& der, Item* outer, Item* first) {
  return Read(der, 0, der.size(), outer) && outer->tag == kSequence && outer->end() == der.size() &&
         Read(der, outer->start, outer->end(), first);
}

}  // namespace

bool RsaKeyOfPkcs8(const std::string& der, std::string* rsa_key) {
  Item outer, version, algorithm, oid, key;
  // The || chain matters: each Read uses offsets that the reads before it filled in. Elements
  // after the key, such as PKCS#8 attributes, are ignored.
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
  Item outer, algorithm, data;
  // A SEQUENCE in first place tells this shape from a plain key, which starts with an INTEGER
  // version.
  return OpenSequence(der, &outer, &algorithm) && algorithm.tag == kSequence &&
         Read(der, algorithm.end(), outer.end(), &data) && data.tag == kOctetString &&
         data.end() == outer.end();
}

bool IsPlainPrivateKey(const std::string& der) {
  Item outer, version, next;
  // The element after the version decides: an INTEGER is the modulus of PKCS#1, a SEQUENCE the
  // algorithm of PKCS#8. An EC key in its own format has an OCTET STRING there and gives false.
  return OpenSequence(der, &outer, &version) && version.tag == kInteger && version.length == 1 &&
         Read(der, version.end(), outer.end(), &next) &&
         (next.tag == kInteger || next.tag == kSequence);
}

}  // namespace der
