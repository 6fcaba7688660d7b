#include "commands/diagnosis/certificate_facts.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <string>

#include "platform/wide_win.h"

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

void Wipe(std::string* secret) {
  if (!secret->empty()) SecureZeroMemory(&(*secret)[0], secret->size());
  secret->clear();
}

// The DER of the first "-----BEGIN <label>-----" block; false when there
// is none or it is not plain base64 (an encrypted PEM key has headers).
bool PemBlock(const std::string& text, const std::string& label, std::string* der) {
  const std::string begin = "-----BEGIN " + label + "-----";
  const std::string end = "-----END " + label + "-----";
  const size_t from = text.find(begin);
  const size_t to = from == std::string::npos ? from : text.find(end, from);
  if (to == std::string::npos) return false;
  const char* block = text.data() + from;
  const DWORD length = static_cast<DWORD>(to + end.size() - from);
  DWORD n = 0;
  if (!CryptStringToBinaryA(block, length, CRYPT_STRING_BASE64HEADER, nullptr, &n, nullptr,
                            nullptr))
    return false;
  der->assign(n, '\0');
  return CryptStringToBinaryA(block, length, CRYPT_STRING_BASE64HEADER,
                              reinterpret_cast<BYTE*>(&(*der)[0]), &n, nullptr, nullptr) != FALSE;
}

// The length of the DER element at `at` and where its content starts;
// false when it runs past the end.
bool Element(const std::string& der, size_t at, unsigned char tag, size_t* content,
             size_t* length) {
  if (at + 2 > der.size() || static_cast<unsigned char>(der[at]) != tag) return false;
  size_t n = static_cast<unsigned char>(der[at + 1]);
  size_t head = 2;
  if (n & 0x80) {
    const size_t bytes = n & 0x7f;
    if (bytes == 0 || bytes > 4 || at + 2 + bytes > der.size()) return false;
    n = 0;
    for (size_t i = 0; i < bytes; ++i) n = n << 8 | static_cast<unsigned char>(der[at + 2 + i]);
    head += bytes;
  }
  if (at + head + n > der.size()) return false;
  *content = at + head;
  *length = n;
  return true;
}

// The RSAPrivateKey inside a PKCS#8 PrivateKeyInfo: SEQUENCE { INTEGER
// version, SEQUENCE algorithm, OCTET STRING key }. Read here rather than
// by CryptoAPI, which not every Windows version decodes.
bool RsaKeyOfPkcs8(const std::string& der, std::string* rsa) {
  size_t body, body_length, at, length;
  if (!Element(der, 0, 0x30, &body, &body_length)) return false;
  if (!Element(der, body, 0x02, &at, &length)) return false;
  if (!Element(der, at + length, 0x30, &at, &length)) return false;
  if (!Element(der, at + length, 0x04, &at, &length)) return false;
  rsa->assign(der, at, length);
  return true;
}

// A CryptoAPI decoding, wiped and freed with the object.
struct Decoded {
  void* data = nullptr;
  DWORD size = 0;
  ~Decoded() {
    if (data == nullptr) return;
    SecureZeroMemory(data, size);
    LocalFree(data);
  }
  bool From(LPCSTR type, const std::string& der) {
    return CryptDecodeObjectEx(kEncoding, type, reinterpret_cast<const BYTE*>(der.data()),
                               static_cast<DWORD>(der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr,
                               &data, &size) != FALSE;
  }
};

// Bit length, exponent and modulus of a PUBLICKEYBLOB or PRIVATEKEYBLOB:
// both start with a BLOBHEADER, an RSAPUBKEY and the modulus.
std::string PublicPart(const Decoded& blob) {
  const size_t head = sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
  if (blob.data == nullptr || blob.size < head) return "";
  const BYTE* bytes = static_cast<const BYTE*>(blob.data);
  RSAPUBKEY rsa;
  std::memcpy(&rsa, bytes + sizeof(BLOBHEADER), sizeof rsa);
  const size_t modulus = rsa.bitlen / 8;
  if (blob.size < head + modulus) return "";
  return std::to_string(rsa.bitlen) + ":" + std::to_string(rsa.pubexp) + ":" +
         std::string(reinterpret_cast<const char*>(bytes + head), modulus);
}

PCCERT_CONTEXT Context(const std::string& pem) {
  std::string der;
  if (!PemBlock(pem, "CERTIFICATE", &der)) return nullptr;
  return CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                      static_cast<DWORD>(der.size()));
}

std::time_t Seconds(const FILETIME& t) {
  ULARGE_INTEGER u;
  u.LowPart = t.dwLowDateTime;
  u.HighPart = t.dwHighDateTime;
  // FILETIME counts 100 ns from 1601-01-01.
  return static_cast<std::time_t>((u.QuadPart - 116444736000000000ULL) / 10000000ULL);
}

// The key's PRIVATEKEYBLOB, from PKCS#1 or PKCS#8 PEM.
bool PrivateKeyBlob(const std::string& pem, Decoded* blob) {
  std::string der, rsa;
  bool ok = false;
  if (PemBlock(pem, "RSA PRIVATE KEY", &der)) ok = blob->From(PKCS_RSA_PRIVATE_KEY, der);
  else if (PemBlock(pem, "PRIVATE KEY", &der) && RsaKeyOfPkcs8(der, &rsa))
    ok = blob->From(PKCS_RSA_PRIVATE_KEY, rsa);
  Wipe(&der);
  Wipe(&rsa);
  return ok;
}

}  // namespace

bool ReadCertificate(const std::string& pem, CertificateFacts* facts) {
  PCCERT_CONTEXT cert = Context(pem);
  if (cert == nullptr) return false;
  wchar_t serial[128] = L"";
  CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_DEVICE_SERIAL_NUMBER),
                     serial, 128);
  const std::string text = Narrow(serial);
  facts->cuit = text.rfind("CUIT ", 0) == 0 ? text.substr(5) : "";
  facts->not_before = Seconds(cert->pCertInfo->NotBefore);
  facts->not_after = Seconds(cert->pCertInfo->NotAfter);
  CertFreeCertificateContext(cert);
  return true;
}

KeyFit KeyFitsCertificate(const std::string& key_pem, const std::string& certificate_pem) {
  Decoded key;
  if (!PrivateKeyBlob(key_pem, &key)) return KeyFit::kNotAKey;
  PCCERT_CONTEXT cert = Context(certificate_pem);
  if (cert == nullptr) return KeyFit::kOtherKey;
  const CRYPT_BIT_BLOB& bits = cert->pCertInfo->SubjectPublicKeyInfo.PublicKey;
  Decoded public_key;
  const bool read = public_key.From(
      RSA_CSP_PUBLICKEYBLOB, std::string(reinterpret_cast<const char*>(bits.pbData), bits.cbData));
  CertFreeCertificateContext(cert);
  const std::string mine = PublicPart(key);
  return read && !mine.empty() && mine == PublicPart(public_key) ? KeyFit::kFits
                                                                 : KeyFit::kOtherKey;
}
