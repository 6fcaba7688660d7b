/*
 * Checks a base64 CMS message and hands back its content together with the identity of its signer.
 * check_cms decodes it, verifies the signature, requires a single signer, follows that signer's
 * certificate to the trust store and only then reads the CUIT from its subject. Each step rests on
 * the one before, and the first to fail ends the check with a status and a reason. Smart pointers
 * free the OpenSSL objects on each of those exits.
 */
#include "sandbox/cms_check.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <memory>

namespace sbx {
namespace {

// Turns an OpenSSL free function into a stateless deleter type, so the unique_ptr stays as small
// as a plain pointer.
template <typename T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Free<CMS_ContentInfo, CMS_ContentInfo_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Free<X509_STORE_CTX, X509_STORE_CTX_free>>;

void free_cert_stack(STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); }
// For stacks whose certificates belong to someone else: freeing those as well would release them
// twice.
void free_stack_only(STACK_OF(X509) * s) { sk_X509_free(s); }

bool decode_base64(const std::string& text, std::string* out) {
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') clean += c;
  // Besides refusing partial groups, this makes sure the two last characters looked at below
  // exist.
  if (clean.empty() || clean.size() % 4 != 0) return false;
  out->assign(clean.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&(*out)[0]),
                                reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes. "TQ==" decodes to 3 bytes with two pads, so 1
  // byte is kept; the extra zeros would otherwise end up in the DER.
  size_t pad = 0;
  if (clean[clean.size() - 1] == '=') ++pad;
  if (clean[clean.size() - 2] == '=') ++pad;
  out->resize(static_cast<size_t>(n) - pad);
  return true;
}

// Returns the digits of a serialNumber of the form "CUIT " plus 11 digits, 16 characters in all,
// or "" for any other form or when there is none.
std::string subject_cuit(X509* cert) {
  X509_NAME* name = X509_get_subject_name(cert);
  const int i = X509_NAME_get_index_by_NID(name, NID_serialNumber, -1);
  if (i < 0) return "";
  unsigned char* utf8 = nullptr;
  const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
  if (n < 0) return "";
  // Copied before the buffer is released, which OpenSSL allocated for us.
  const std::string value(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
  OPENSSL_free(utf8);
  if (value.size() != 16 || value.compare(0, 5, "CUIT ") != 0) return "";
  for (size_t k = 5; k < value.size(); ++k)
    if (value[k] < '0' || value[k] > '9') return "";
  return value.substr(5);
}

std::string subject_text(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, XN_FLAG_RFC2253);
  char* data;
  const long n = BIO_get_mem_data(bio.get(), &data);
  // The data belongs to the BIO, so it is copied before the BIO goes.
  return std::string(data, static_cast<size_t>(n));
}

// SHA-256 of the whole certificate as 64 lower-case hex digits; a byte 0xa7 becomes "a7".
std::string fingerprint(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  X509_digest(cert, EVP_sha256(), md, &len);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

SignedContent refuse(SignedContent::Status status, const std::string& reason) {
  SignedContent r;
  r.status = status;
  r.reason = reason;
  // OpenSSL queues errors per thread; entries left here could be taken for the result of a later,
  // unrelated call.
  ERR_clear_error();
  return r;
}

// The chain from the signer up to a CA in `trust`, checked at today's date.
SignedContent check_chain(CMS_ContentInfo* cms, X509* signer, X509_STORE* trust) {
  // get1 returns certificates with references of their own, so both they and the stack are freed.
  // They serve only as candidates for building the chain, not as trust anchors. `extra` is
  // declared before `ctx` so that it outlives the context using it.
  std::unique_ptr<STACK_OF(X509), decltype(&free_cert_stack)> extra(CMS_get1_certs(cms),
                                                                    free_cert_stack);
  StoreCtxPtr ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), trust, signer, extra.get()) != 1)
    return refuse(SignedContent::Status::kBad, "cannot check the certificate");
  if (X509_verify_cert(ctx.get()) == 1) {
    SignedContent r;
    r.status = SignedContent::Status::kOk;
    return r;
  }
  const int err = X509_STORE_CTX_get_error(ctx.get());
  // Dates get a status of their own, so callers can tell an expired or not yet valid certificate
  // from one with no path to a trusted CA.
  if (err == X509_V_ERR_CERT_HAS_EXPIRED || err == X509_V_ERR_CERT_NOT_YET_VALID)
    return refuse(SignedContent::Status::kExpired, X509_verify_cert_error_string(err));
  return refuse(SignedContent::Status::kUntrusted, X509_verify_cert_error_string(err));
}

}  // namespace

// On success the caller owns the store and has to free it; on failure it gets null and `error`
// names the file.
X509_STORE* load_trust(const std::string& file, std::string* error) {
  X509_STORE* store = X509_STORE_new();
  if (!store || X509_STORE_load_file(store, file.c_str()) != 1) {
    *error = "cannot load trusted CA " + file;
    X509_STORE_free(store);
    ERR_clear_error();
    return nullptr;
  }
  return store;
}

SignedContent check_cms(const std::string& base64, X509_STORE* trust) {
  using Status = SignedContent::Status;
  std::string der;
  if (!decode_base64(base64, &der)) return refuse(Status::kBad, "the CMS is not valid base64");
  // This BIO reads `der` in place, without a copy, so `der` must stay alive and unchanged while it
  // is parsed.
  BioPtr in(BIO_new_mem_buf(der.data(), static_cast<int>(der.size())));
  CmsPtr cms(d2i_CMS_bio(in.get(), nullptr));
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
    return refuse(Status::kBad, "not a CMS SignedData");
  ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
  // A detached signature has a content slot that is null.
  if (!content || !*content) return refuse(Status::kBad, "the signed content is not attached");

  // Signature first, chain after: a forged signature is "bad" whoever the
  // claimed signer is.
  BioPtr out(BIO_new(BIO_s_mem()));
  // The flag leaves out only the chain check, which check_chain does below so that expired and
  // untrusted can be told apart. No certificates are passed in, so the signer's must be inside the
  // message.
  if (CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_NO_SIGNER_CERT_VERIFY) != 1)
    return refuse(Status::kBad, "the signature does not verify or its certificate is missing");
  // Valid only after CMS_verify has matched the signers to certificates. get0 lends the
  // certificates, so only the stack is freed.
  std::unique_ptr<STACK_OF(X509), decltype(&free_stack_only)> signers(CMS_get0_signers(cms.get()),
                                                                      free_stack_only);
  // The result carries one CUIT and one certificate, so a second signer would leave it unclear
  // whose they are.
  if (!signers || sk_X509_num(signers.get()) != 1)
    return refuse(Status::kBad, "the CMS must have exactly one signer");
  X509* signer = sk_X509_value(signers.get(), 0);

  SignedContent r = check_chain(cms.get(), signer, trust);
  if (r.status != Status::kOk) return r;
  r.cuit = subject_cuit(signer);
  if (r.cuit.empty())
    return refuse(Status::kBad, "the certificate's subject has no serialNumber \"CUIT n\"");
  char* data;
  const long n = BIO_get_mem_data(out.get(), &data);
  // Taken from what CMS_verify wrote out, the bytes the signature was checked against. Refusals
  // return earlier and carry no content.
  r.content.assign(data, static_cast<size_t>(n));
  r.cert_id = fingerprint(signer);
  r.subject = subject_text(signer);
  return r;
}

}  // namespace sbx
