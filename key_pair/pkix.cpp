#include "key_pair/pkix.h"

#include "der/der.h"
#include "key_pair/layer.h"

namespace vandrel::key_pair {

namespace {

// 1.2.840.113549.1.1.1 and 1.2.840.113549.1.1.11
const char kRsaEncryption[] = "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01";
const char kSha256WithRsa[] = "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x0b";
// 2.5.4.6, 2.5.4.10, 2.5.4.3, 2.5.4.5
const char kCountryName[] = "\x55\x04\x06";
const char kOrganizationName[] = "\x55\x04\x0a";
const char kCommonName[] = "\x55\x04\x03";
const char kSerialNumber[] = "\x55\x04\x05";

template <size_t N>
std::string Oid(const char (&bytes)[N]) {
  return der::Oid(bytes, N - 1);
}

template <size_t N>
std::string AlgorithmWithNull(const char (&oid)[N]) {
  return der::Element(der::kSequence, Oid(oid) + der::Element(der::kNull, ""));
}

// One attribute in a set of its own, as every name AFIP issues has it.
template <size_t N>
std::string NamePart(const char (&oid)[N], uint8_t string_tag, const std::string& value) {
  return der::Element(der::kSet,
                      der::Element(der::kSequence, Oid(oid) + der::Element(string_tag, value)));
}

}  // namespace

std::string RsaPrivateKeyDer(const RsaKeyParts& k) {
  std::string content = der::UnsignedInteger(std::string(1, '\0'));
  for (const std::string* part : {&k.modulus, &k.public_exponent, &k.private_exponent, &k.prime1,
                                  &k.prime2, &k.exponent1, &k.exponent2, &k.coefficient})
    content += der::UnsignedInteger(*part);
  return der::Element(der::kSequence, content);
}

std::string RsaPublicKeyInfoDer(const std::string& modulus, const std::string& exponent) {
  const std::string key =
      der::Element(der::kSequence, der::UnsignedInteger(modulus) + der::UnsignedInteger(exponent));
  // A BIT STRING of whole bytes: no unused bits.
  return der::Element(der::kSequence, AlgorithmWithNull(kRsaEncryption) +
                                          der::Element(der::kBitString, '\0' + key));
}

std::string RequestInfoDer(const RequestSubject& s, const std::string& public_key_info) {
  const std::string name = der::Element(
      der::kSequence, NamePart(kCountryName, der::kPrintableString, "AR") +
                          NamePart(kOrganizationName, der::kUtf8String, s.organization) +
                          NamePart(kCommonName, der::kUtf8String, s.common_name) +
                          NamePart(kSerialNumber, der::kPrintableString, s.serial_number));
  return der::Element(der::kSequence, der::UnsignedInteger(std::string(1, '\0')) + name +
                                          public_key_info + der::Element(der::kContext0, ""));
}

std::string SignedRequestDer(const std::string& info, const std::string& signature) {
  return der::Element(der::kSequence, info + AlgorithmWithNull(kSha256WithRsa) +
                                          der::Element(der::kBitString, '\0' + signature));
}

}  // namespace vandrel::key_pair
