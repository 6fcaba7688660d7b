// CryptoAPI makes the key and signs; the DER of the key and the request is
// our own (pkix.h), because wine's CryptoAPI encodes neither. The provider
// keeps nothing on disk (CRYPT_VERIFYCONTEXT): the key file is the key's
// only home.
#include "key_pair/key_pair.h"
#include "key_pair/certificate.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "der/private_key.h"
#include "key_pair/pkix.h"
#include "platform/exception.h"
#include "platform/wide_win.h"
#include "key_pair/layer.h"

namespace vandrel::key_pair {

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// The DER of the "-----BEGIN <label>-----" block; false when there is
// none, or it holds more than base64 (an encrypted PEM key has headers).
bool PemDecode(const std::string& text, const std::string& label, std::string* der) {
  const std::string begin = "-----BEGIN " + label + "-----";
  const std::string end = "-----END " + label + "-----";
  size_t from = text.find(begin);
  size_t to = from == std::string::npos ? from : text.find(end, from);
  if (to == std::string::npos) return false;
  from += begin.size();
  const DWORD chars = static_cast<DWORD>(to - from);
  DWORD n = 0;
  if (!CryptStringToBinaryA(text.data() + from, chars, CRYPT_STRING_BASE64, nullptr, &n, nullptr,
                            nullptr))
    return false;
  der->assign(n, '\0');
  return CryptStringToBinaryA(text.data() + from, chars, CRYPT_STRING_BASE64,
                              reinterpret_cast<BYTE*>(&(*der)[0]), &n, nullptr, nullptr) != FALSE;
}

// Base64 in lines of 64 with CR LF, as Windows writes text.
std::string PemEncode(const std::string& label, const std::string& der) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(der.data());
  const DWORD size = static_cast<DWORD>(der.size());
  DWORD chars = 0;
  if (!CryptBinaryToStringA(bytes, size, CRYPT_STRING_BASE64, nullptr, &chars))
    throw Exception("No se pudo escribir " + label);
  std::string body(chars, '\0');
  if (!CryptBinaryToStringA(bytes, size, CRYPT_STRING_BASE64, &body[0], &chars))
    throw Exception("No se pudo escribir " + label);
  body.resize(chars);
  std::string pem = "-----BEGIN " + label + "-----\r\n" + body + "-----END " + label + "-----\r\n";
  WipeSecret(&body);
  return pem;
}

// `n` bytes of a key blob, which keeps numbers little-endian, as a
// big-endian magnitude; *at moves past them.
std::string BigEndian(const std::string& blob, size_t* at, size_t n) {
  std::string out = blob.substr(*at, n);
  std::reverse(out.begin(), out.end());
  *at += n;
  return out;
}

std::string ExponentBytes(DWORD e) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((e >> shift) & 0xff);
  return out;
}

// A key blob's header, then its modulus and, for a private key, its
// primes and exponents in PKCS#1's order.
constexpr size_t kBlobHeader = sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);

const RSAPUBKEY& RsaHeader(const std::string& blob) {
  return *reinterpret_cast<const RSAPUBKEY*>(blob.data() + sizeof(BLOBHEADER));
}

std::string ExportBlob(HCRYPTKEY key, DWORD type) {
  DWORD n = 0;
  std::string blob;
  if (CryptExportKey(key, 0, type, 0, nullptr, &n)) {
    blob.assign(n, '\0');
    if (!CryptExportKey(key, 0, type, 0, reinterpret_cast<BYTE*>(&blob[0]), &n)) WipeSecret(&blob);
  }
  if (blob.size() < kBlobHeader) throw Exception("No se pudo leer la clave RSA");
  return blob;
}

std::string Pkcs1OfPrivateBlob(std::string blob) {
  const RSAPUBKEY& rsa = RsaHeader(blob);
  const size_t bytes = rsa.bitlen / 8, half = rsa.bitlen / 16;
  if (blob.size() < kBlobHeader + bytes * 2 + half * 5)
    throw Exception("No se pudo leer la clave RSA");
  RsaKeyParts k;
  size_t at = kBlobHeader;
  k.public_exponent = ExponentBytes(rsa.pubexp);
  k.modulus = BigEndian(blob, &at, bytes);
  k.prime1 = BigEndian(blob, &at, half);
  k.prime2 = BigEndian(blob, &at, half);
  k.exponent1 = BigEndian(blob, &at, half);
  k.exponent2 = BigEndian(blob, &at, half);
  k.coefficient = BigEndian(blob, &at, half);
  k.private_exponent = BigEndian(blob, &at, bytes);
  std::string der = RsaPrivateKeyDer(k);
  for (std::string* part : {&k.private_exponent, &k.prime1, &k.prime2, &k.exponent1, &k.exponent2,
                            &k.coefficient, &blob})
    WipeSecret(part);
  return der;
}

HCRYPTPROV MemoryProvider() {
  HCRYPTPROV prov = 0;
  if (!CryptAcquireContextW(&prov, nullptr, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                            CRYPT_VERIFYCONTEXT))
    throw Exception("No se pudo abrir el proveedor criptografico de Windows");
  return prov;
}

// The PKCS#1 key imported; false when it is not an RSA key CryptoAPI takes.
bool Import(HCRYPTPROV prov, const std::string& pkcs1, HCRYPTKEY* key) {
  BYTE* blob = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(
          kEncoding, PKCS_RSA_PRIVATE_KEY, reinterpret_cast<const BYTE*>(pkcs1.data()),
          static_cast<DWORD>(pkcs1.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &blob, &size))
    return false;
  const bool ok = CryptImportKey(prov, blob, size, 0, 0, key) != FALSE;
  SecureZeroMemory(blob, size);
  LocalFree(blob);
  return ok;
}

}  // namespace

struct KeyPair::Keys {
  HCRYPTPROV prov = 0;
  HCRYPTKEY key = 0;
  std::string pkcs1;  // what the key file holds
  ~Keys() {
    WipeSecret(&pkcs1);
    if (key != 0) CryptDestroyKey(key);
    if (prov != 0) CryptReleaseContext(prov, 0);
  }
  // The public part of the key blob: its RSAPUBKEY and modulus.
  std::string PublicPart() const {
    return ExportBlob(key, PUBLICKEYBLOB).substr(sizeof(BLOBHEADER));
  }
};

KeyPair::KeyPair(std::unique_ptr<Keys> keys) : keys_(std::move(keys)) {}
KeyPair::~KeyPair() = default;

std::unique_ptr<KeyPair> KeyPair::Generate(int bits) {
  std::unique_ptr<Keys> keys(new Keys);
  keys->prov = MemoryProvider();
  if (!CryptGenKey(keys->prov, AT_KEYEXCHANGE, (static_cast<DWORD>(bits) << 16) | CRYPT_EXPORTABLE,
                   &keys->key))
    throw Exception("No se pudo generar la clave privada RSA");
  keys->pkcs1 = Pkcs1OfPrivateBlob(ExportBlob(keys->key, PRIVATEKEYBLOB));
  return std::unique_ptr<KeyPair>(new KeyPair(std::move(keys)));
}

std::unique_ptr<KeyPair> KeyPair::FromPem(const std::string& pem) {
  std::unique_ptr<Keys> keys(new Keys);
  if (!PemDecode(pem, "RSA PRIVATE KEY", &keys->pkcs1)) {
    std::string pkcs8;
    const bool found =
        PemDecode(pem, "PRIVATE KEY", &pkcs8) && der::RsaKeyOfPkcs8(pkcs8, &keys->pkcs1);
    WipeSecret(&pkcs8);
    if (!found) return nullptr;
  }
  keys->prov = MemoryProvider();
  if (!Import(keys->prov, keys->pkcs1, &keys->key)) return nullptr;
  return std::unique_ptr<KeyPair>(new KeyPair(std::move(keys)));
}

std::string KeyPair::PrivateKeyPem() const { return PemEncode("RSA PRIVATE KEY", keys_->pkcs1); }

std::string KeyPair::RequestPem(const RequestSubject& subject) const {
  const std::string blob = ExportBlob(keys_->key, PUBLICKEYBLOB);
  size_t at = kBlobHeader;
  const std::string modulus = BigEndian(blob, &at, RsaHeader(blob).bitlen / 8);
  const std::string info =
      RequestInfoDer(subject, RsaPublicKeyInfoDer(modulus, ExponentBytes(RsaHeader(blob).pubexp)));
  HCRYPTHASH hash = 0;
  DWORD n = 0;
  std::string signature;
  bool ok = CryptCreateHash(keys_->prov, CALG_SHA_256, 0, 0, &hash) &&
            CryptHashData(hash, reinterpret_cast<const BYTE*>(info.data()),
                          static_cast<DWORD>(info.size()), 0) &&
            CryptSignHashW(hash, AT_KEYEXCHANGE, nullptr, 0, nullptr, &n);
  if (ok) {
    signature.assign(n, '\0');
    ok = CryptSignHashW(hash, AT_KEYEXCHANGE, nullptr, 0, reinterpret_cast<BYTE*>(&signature[0]),
                        &n) != FALSE;
  }
  if (hash != 0) CryptDestroyHash(hash);
  if (!ok) throw Exception("No se pudo firmar el pedido de certificado");
  // CryptoAPI gives the signature little-endian.
  std::reverse(signature.begin(), signature.end());
  return PemEncode("CERTIFICATE REQUEST", SignedRequestDer(info, signature));
}

namespace {

PCCERT_CONTEXT Context(const std::string& pem) {
  std::string der;
  if (!PemDecode(pem, "CERTIFICATE", &der)) return nullptr;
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

CertificateMatch KeyPair::MatchCertificate(const std::string& certificate_pem) const {
  PCCERT_CONTEXT cert = Context(certificate_pem);
  if (cert == nullptr) return CertificateMatch::kUnreadable;
  // A key that is not RSA does not decode, and is not ours either.
  const CRYPT_BIT_BLOB& key = cert->pCertInfo->SubjectPublicKeyInfo.PublicKey;
  BYTE* blob = nullptr;
  DWORD size = 0;
  bool same = false;
  if (CryptDecodeObjectEx(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData, key.cbData,
                          CRYPT_DECODE_ALLOC_FLAG, nullptr, &blob, &size)) {
    const std::string theirs(reinterpret_cast<const char*>(blob), size);
    same = theirs.size() > sizeof(BLOBHEADER) &&
           theirs.substr(sizeof(BLOBHEADER)) == keys_->PublicPart();
    LocalFree(blob);
  }
  CertFreeCertificateContext(cert);
  return same ? CertificateMatch::kMatches : CertificateMatch::kOtherKey;
}

void WipeSecret(std::string* text) {
  if (!text->empty()) SecureZeroMemory(&(*text)[0], text->size());
  text->clear();
}

}  // namespace vandrel::key_pair
