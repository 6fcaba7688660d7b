#include "qorbix/credentials/credentials.h"

#include <windows.h>
#include <wincrypt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "der/private_key.h"
#include "qorbix/file_format.h"
#include "qorbix/utf8_files.h"
#include "qorbix/text_win.h"

namespace qorbix {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// Certificates and keys are a few kilobytes.
constexpr size_t kMaxBytes = 1 << 20;

std::string Hex(const BYTE* bytes, DWORD n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (DWORD i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The whole file, or false with the reason the Linux build gives too.
bool ReadWhole(const std::string& path, const char* what, std::string* bytes, std::string* error) {
  std::FILE* f = OpenFile(path, "rb");
  if (f == nullptr) {
    int e = errno;
    *error = std::string("No se puede leer ") + what + " \"" + path + "\": " + std::strerror(e);
    return false;
  }
  bytes->assign(kMaxBytes, '\0');
  size_t n = std::fread(&(*bytes)[0], 1, bytes->size(), f);
  std::fclose(f);
  if (n >= kMaxBytes) Wipe(bytes);  // none of them, and maybe a key
  bytes->resize(n < kMaxBytes ? n : 0);
  return true;
}

// The DER of the first "-----BEGIN <label>-----" block; false when there
// is none or it is not plain base64 (an encrypted PEM key has headers).
bool PemBlock(const std::string& text, const std::string& label, std::string* der) {
  const std::string begin = "-----BEGIN " + label + "-----";
  const std::string end = "-----END " + label + "-----";
  size_t from = text.find(begin);
  size_t to = from == std::string::npos ? from : text.find(end, from);
  if (to == std::string::npos) return false;
  const std::string block = text.substr(from, to + end.size() - from);
  DWORD n = 0;
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &n, nullptr, nullptr))
    return false;
  der->assign(n, '\0');
  return CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                              CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(&(*der)[0]), &n,
                              nullptr, nullptr) != FALSE;
}

// The PKCS#1 RSAPrivateKey of a PEM key file, PKCS#1 or PKCS#8.
bool RsaKeyDer(const std::string& pem, std::string* rsa) {
  if (PemBlock(pem, "RSA PRIVATE KEY", rsa)) return true;
  std::string pkcs8;
  bool ok = PemBlock(pem, "PRIVATE KEY", &pkcs8) && der::RsaKeyOfPkcs8(pkcs8, rsa);
  Wipe(&pkcs8);
  return ok;
}

// The key, in the memory of a provider that keeps nothing on disk
// (CRYPT_VERIFYCONTEXT) and lets nobody export it.
bool ImportKey(const std::string& rsa_der, HCRYPTPROV* prov, HCRYPTKEY* key) {
  BYTE* blob = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(
          kEncoding, PKCS_RSA_PRIVATE_KEY, reinterpret_cast<const BYTE*>(rsa_der.data()),
          static_cast<DWORD>(rsa_der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &blob, &size))
    return false;
  bool ok = CryptAcquireContextW(prov, nullptr, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                                 CRYPT_VERIFYCONTEXT) != FALSE;
  if (ok && !CryptImportKey(*prov, blob, size, 0, 0, key)) {
    CryptReleaseContext(*prov, 0);
    ok = false;
  }
  SecureZeroMemory(blob, size);
  LocalFree(blob);
  return ok;
}

// The modulus and exponent part of a key's PUBLICKEYBLOB, "" on failure.
std::string PublicPart(HCRYPTKEY key) {
  DWORD n = 0;
  if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &n)) return "";
  std::string blob(n, '\0');
  if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, reinterpret_cast<BYTE*>(&blob[0]), &n)) return "";
  // The header names the algorithm (exchange or signature), not the key.
  return blob.substr(sizeof(BLOBHEADER));
}

bool KeyFitsCertificate(HCRYPTPROV prov, HCRYPTKEY key, PCCERT_CONTEXT cert) {
  HCRYPTKEY pub = 0;
  if (!CryptImportPublicKeyInfo(prov, X509_ASN_ENCODING, &cert->pCertInfo->SubjectPublicKeyInfo,
                                &pub))
    return false;
  const std::string mine = PublicPart(key);
  bool fits = !mine.empty() && mine == PublicPart(pub);
  CryptDestroyKey(pub);
  return fits;
}

std::time_t EpochOf(const FILETIME& t) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  // 100 ns ticks since 1601-01-01.
  return static_cast<std::time_t>((v.QuadPart - 116444736000000000ULL) / 10000000ULL);
}

// AFIP's certificates carry the owner's CUIT as "serialNumber=CUIT n".
std::string CuitOf(PCCERT_CONTEXT cert) {
  static char serial_number[] = szOID_DEVICE_SERIAL_NUMBER;
  wchar_t text[256] = L"";
  CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, serial_number, text, 256);
  std::string cuit = Utf8(text);
  const std::string prefix = "CUIT ";
  if (cuit.compare(0, prefix.size(), prefix) == 0) cuit.erase(0, prefix.size());
  return cuit;
}

CertificateInfo InfoOf(PCCERT_CONTEXT cert, const std::string& cert_path) {
  CertificateInfo info;
  info.file = cert_path;
  info.cuit = CuitOf(cert);
  info.not_before = EpochOf(cert->pCertInfo->NotBefore);
  info.not_after = EpochOf(cert->pCertInfo->NotAfter);
  return info;
}

PCCERT_CONTEXT LoadCertificate(const std::string& path, std::string* error) {
  std::string pem, der;
  if (!ReadWhole(path, "el certificado", &pem, error)) return nullptr;
  PCCERT_CONTEXT cert = nullptr;
  if (PemBlock(pem, "CERTIFICATE", &der))
    cert =
        CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                     static_cast<DWORD>(der.size()));
  if (cert == nullptr) *error = UnreadableCertificateReason(path);
  return cert;
}

// The key file's RSA key imported; its bytes are wiped whatever happens.
bool LoadKey(const std::string& path, HCRYPTPROV* prov, HCRYPTKEY* key, std::string* error) {
  std::string pem, rsa;
  if (!ReadWhole(path, "la clave privada", &pem, error)) return false;
  bool ok = RsaKeyDer(pem, &rsa) && ImportKey(rsa, prov, key);
  Wipe(&pem);
  Wipe(&rsa);
  if (!ok) *error = UnreadableKeyReason(path);
  return ok;
}

// A hash of `data` with a verify-only provider; "" on failure.
std::string Sha256Of(const BYTE* data, DWORD n) {
  HCRYPTPROV prov = 0;
  HCRYPTHASH hash = 0;
  BYTE md[32];
  DWORD size = sizeof md;
  bool ok = CryptAcquireContextW(&prov, nullptr, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                                 CRYPT_VERIFYCONTEXT) &&
            CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash) && CryptHashData(hash, data, n, 0) &&
            CryptGetHashParam(hash, HP_HASHVAL, md, &size, 0);
  if (hash != 0) CryptDestroyHash(hash);
  if (prov != 0) CryptReleaseContext(prov, 0);
  return ok ? Hex(md, size) : "";
}

}  // namespace

struct Credentials::Keys {
  PCCERT_CONTEXT cert;
  HCRYPTPROV prov;
  HCRYPTKEY key;
  ~Keys() {
    CryptDestroyKey(key);
    CertFreeCertificateContext(cert);
    CryptReleaseContext(prov, 0);
  }
};

Credentials::Credentials(std::unique_ptr<Keys> keys, const CertificateInfo& info)
    : keys_(std::move(keys)), info_(info) {}

Credentials::~Credentials() = default;

std::unique_ptr<Credentials> Credentials::Load(const std::string& cert_path,
                                               const std::string& key_path, std::string* error) {
  PCCERT_CONTEXT cert = LoadCertificate(cert_path, error);
  if (cert == nullptr) return nullptr;
  HCRYPTPROV prov = 0;
  HCRYPTKEY key = 0;
  if (!LoadKey(key_path, &prov, &key, error)) {
    CertFreeCertificateContext(cert);
    return nullptr;
  }
  std::unique_ptr<Keys> keys(new Keys{cert, prov, key});
  if (!KeyFitsCertificate(prov, key, cert)) {
    *error =
        "La clave privada \"" + key_path + "\" no corresponde al certificado \"" + cert_path + "\"";
    return nullptr;
  }
  // The signer finds its key through the certificate. The property lives
  // in this context only (nothing is stored), and the provider stays ours
  // to release.
  CERT_KEY_CONTEXT context = {};
  context.cbSize = sizeof context;
  context.hCryptProv = prov;
  context.dwKeySpec = AT_KEYEXCHANGE;
  if (!CertSetCertificateContextProperty(cert, CERT_KEY_CONTEXT_PROP_ID,
                                         CERT_STORE_NO_CRYPT_RELEASE_FLAG, &context)) {
    *error = "No se pudo preparar la clave privada \"" + key_path + "\" para firmar";
    return nullptr;
  }
  const CertificateInfo info = InfoOf(cert, cert_path);
  return std::unique_ptr<Credentials>(new Credentials(std::move(keys), info));
}

std::string Credentials::Fingerprint() const {
  return Sha256Of(keys_->cert->pbCertEncoded, keys_->cert->cbCertEncoded);
}

std::string Credentials::Sign(const std::string& content) const {
  PCCERT_CONTEXT cert = keys_->cert;
  static char sha256[] = szOID_NIST_sha256;
  CRYPT_SIGN_MESSAGE_PARA para = {};
  para.cbSize = sizeof para;
  para.dwMsgEncodingType = kEncoding;
  para.pSigningCert = cert;
  para.HashAlgorithm.pszObjId = sha256;
  para.cMsgCert = 1;
  para.rgpMsgCert = &cert;
  const BYTE* parts[] = {reinterpret_cast<const BYTE*>(content.data())};
  DWORD sizes[] = {static_cast<DWORD>(content.size())};
  DWORD n = 0;
  if (!CryptSignMessage(&para, FALSE, 1, parts, sizes, nullptr, &n)) return "";
  std::string der(n, '\0');
  if (!CryptSignMessage(&para, FALSE, 1, parts, sizes, reinterpret_cast<BYTE*>(&der[0]), &n))
    return "";
  der.resize(n);
  DWORD chars = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(der.data());
  if (!CryptBinaryToStringA(bytes, n, flags, nullptr, &chars)) return "";
  std::string out(chars, '\0');
  if (!CryptBinaryToStringA(bytes, n, flags, &out[0], &chars)) return "";
  out.resize(chars);
  return out;
}

std::string Sha256Hex(const std::string& data) {
  return Sha256Of(reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

uint32_t RandomUint32() {
  uint32_t value = static_cast<uint32_t>(std::time(nullptr));
  HCRYPTPROV prov = 0;
  if (CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    CryptGenRandom(prov, sizeof value, reinterpret_cast<BYTE*>(&value));
    CryptReleaseContext(prov, 0);
  }
  return value;
}

}  // namespace qorbix
