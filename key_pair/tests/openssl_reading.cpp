#include "key_pair/tests/openssl_reading.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

namespace {

std::unique_ptr<BIO, int (*)(BIO*)> Reading(const std::string& text) {
  return {BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free};
}

}  // namespace

Pkey NewRsaKey(unsigned bits) { return Pkey(EVP_RSA_gen(bits)); }

Pkey PrivateKeyOfPem(const std::string& pem) {
  auto in = Reading(pem);
  return Pkey(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
}

Req RequestOfPem(const std::string& pem) {
  auto in = Reading(pem);
  return Req(PEM_read_bio_X509_REQ(in.get(), nullptr, nullptr, nullptr));
}

Req RequestOfDer(const std::string& der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  Req req(d2i_X509_REQ(nullptr, &p, static_cast<long>(der.size())));
  // The whole buffer is the request, nothing after it.
  if (p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) req.reset();
  return req;
}

std::string Pkcs8Pem(EVP_PKEY* key, bool encrypted) {
  std::unique_ptr<BIO, int (*)(BIO*)> out(BIO_new(BIO_s_mem()), BIO_free);
  static char pass[] = "secreto";
  PEM_write_bio_PKCS8PrivateKey(out.get(), key, encrypted ? EVP_aes_256_cbc() : nullptr, nullptr, 0,
                                nullptr, encrypted ? pass : nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

std::string SubjectEntries(X509_REQ* req) {
  X509_NAME* name = X509_REQ_get_subject_name(req);
  std::string out;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
    const ASN1_STRING* v = X509_NAME_ENTRY_get_data(e);
    if (i > 0) out += ", ";
    out += OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(e)));
    out += std::string(":") + ASN1_tag2str(ASN1_STRING_type(v)) + ":";
    out += std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(v)),
                       static_cast<size_t>(ASN1_STRING_length(v)));
  }
  return out;
}

std::string RequestProblem(X509_REQ* req, EVP_PKEY* key) {
  if (req == nullptr) return "no request";
  if (X509_REQ_get_version(req) != 0) return "version";
  if (X509_REQ_get_signature_nid(req) != NID_sha256WithRSAEncryption) return "algorithm";
  EVP_PKEY* inside = X509_REQ_get0_pubkey(req);
  if (inside == nullptr || EVP_PKEY_eq(inside, key) != 1) return "public key";
  if (X509_REQ_verify(req, key) != 1) return "signature";
  ERR_clear_error();
  return "";
}
