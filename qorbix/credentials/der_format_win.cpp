#include "qorbix/credentials/der_format.h"

#include <windows.h>
#include <wincrypt.h>

#include "der/private_key.h"

namespace qorbix {

Format DetectDer(const std::string& bytes) {
  CRYPT_DATA_BLOB blob;
  blob.cbData = static_cast<DWORD>(bytes.size());
  blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  // PKCS#12 first: its outer shape is a private key's too.
  if (PFXIsPFXBlob(&blob)) return Format::kPkcs12;
  PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, blob.pbData, blob.cbData);
  if (cert != nullptr) {
    CertFreeCertificateContext(cert);
    return Format::kDerCertificate;
  }
  if (der::IsEncryptedPkcs8(bytes)) return Format::kDerEncryptedKey;
  if (der::IsPlainPrivateKey(bytes)) return Format::kDerKey;
  return Format::kUnknown;
}

}  // namespace qorbix
