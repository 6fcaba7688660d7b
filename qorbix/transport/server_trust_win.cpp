/*
 * Builds a certificate chain engine whose only roots come from a PEM file, then judges a server's
 * certificate with it. Load fills an in-memory store and creates the engine over it; Verify needs
 * that engine, so it may run only after Load returned true. With a null engine, Windows would use
 * its default one and its own roots.
 */
#include "qorbix/transport/server_trust_win.h"

#include <cstddef>
#include <cstdio>

#include "qorbix/utf8_files.h"
#include "qorbix/text_win.h"

namespace qorbix {
namespace {

// Adds every "-----BEGIN CERTIFICATE-----" block; the count added.
int AddPemCertificates(const std::string& pem, HCERTSTORE store) {
  const std::string begin = "-----BEGIN CERTIFICATE-----";
  const std::string end = "-----END CERTIFICATE-----";
  int added = 0;
  // Searching from `at + 1` moves past the current marker, so a block that fails to decode is
  // skipped and the later ones are still read.
  for (size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at + 1)) {
    size_t stop = pem.find(end, at);
    // A block without its end marker ends the scan; those added before it still count.
    if (stop == std::string::npos) break;
    const std::string block = pem.substr(at, stop + end.size() - at);
    BYTE der[16384];
    DWORD n = sizeof der;
    // `n` goes in as the buffer's capacity and comes back as the decoded length; a certificate
    // over 16384 bytes fails here and is not counted. A duplicate does count, since USE_EXISTING
    // succeeds with the copy already stored.
    if (CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                             CRYPT_STRING_BASE64HEADER, der, &n, nullptr, nullptr) &&
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, n,
                                         CERT_STORE_ADD_USE_EXISTING, nullptr))
      ++added;
  }
  return added;
}

// Pads to eight digits: 0x20 becomes "0x00000020".
std::string Hex32(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

ServerTrust::~ServerTrust() {
  // The engine goes first because it was built over `roots_`.
  if (engine_ != nullptr) CertFreeCertificateChainEngine(engine_);
  if (roots_ != nullptr) CertCloseStore(roots_, 0);
}

bool ServerTrust::Load(const std::string& ca_file) {
  std::string pem;
  if (!ReadSmallFile(ca_file, &pem)) return false;
  roots_ = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (roots_ == nullptr || AddPemCertificates(pem, roots_) == 0) return false;
  CERT_CHAIN_ENGINE_CONFIG config = {};
  // The Windows 7 size of the structure: wine 8 refuses the larger ones,
  // and the fields after it are not needed.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, dwExclusiveFlags);
  // Exclusive roots replace the system's instead of adding to them, which is what limits trust to
  // the file.
  config.hExclusiveRoot = roots_;
  return CertCreateCertificateChainEngine(&config, &engine_) != FALSE;
}

bool ServerTrust::Verify(PCCERT_CONTEXT server, const std::wstring& host, std::string* why) const {
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // The server's own store carries the intermediates it sent.
  if (!CertGetCertificateChain(engine_, server, nullptr, server->hCertStore, &para, 0, nullptr,
                               &chain)) {
    *why = "no se pudo armar la cadena del certificado del servidor";
    return false;
  }
  // Copied out because the chain is freed before the status is examined.
  const DWORD status = chain->TrustStatus.dwErrorStatus;
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA policy = {};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS result = {};
  result.cbSize = sizeof result;
  const bool checked =
      CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &result) != FALSE;
  CertFreeCertificateChain(chain);
  // Chain errors are reported ahead of policy errors, so an unknown CA is not described as a host
  // name mismatch.
  if (status != CERT_TRUST_NO_ERROR) {
    *why =
        "el certificado del servidor no lleva a una autoridad de "
        "QORBIX_CA_FILE o no es valido (estado de la cadena " +
        Hex32(status) + ")";
    return false;
  }
  if (!checked || result.dwError != 0) {
    *why = "el certificado del servidor no vale para " + Utf8(host) + " (" +
           SystemMessage(result.dwError) + ")";
    return false;
  }
  return true;
}

}  // namespace qorbix
